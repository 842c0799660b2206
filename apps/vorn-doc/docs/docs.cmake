target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/docs.cpp ${CMAKE_CURRENT_LIST_DIR}/setup.cpp)
