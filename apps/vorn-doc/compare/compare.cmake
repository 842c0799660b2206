# Document comparison into a new tab.
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/compare.cpp)
