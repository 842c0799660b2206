# The mail merge's data file and record numbers.
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/source.cpp)
list(APPEND vorn_doc_unit_tests ${CMAKE_CURRENT_LIST_DIR}/source_test.cpp)
