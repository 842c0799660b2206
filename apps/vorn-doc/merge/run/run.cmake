# The mail-merge run: the two-pass field fill and one output file per record.
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/merge_flow.cpp)
list(APPEND vorn_doc_unit_tests ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp)
list(APPEND vorn_doc_engine_tests ${CMAKE_CURRENT_LIST_DIR}/records_engine_test.cpp)
