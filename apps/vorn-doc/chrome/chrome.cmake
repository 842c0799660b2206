target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/status_counts.cpp)
