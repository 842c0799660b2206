# The mail-merge run: the two-pass field fill and one output file per record.
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/merge_flow.cpp)
vorn_test(NAME vorn-doc-merge-run-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp
  LIBS vorn-doc-app vorn-test-support LABELS unit)
vorn_test(NAME vorn-doc-merge-run-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_engine_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 180)
target_compile_definitions(vorn-doc-merge-run-engine-test PRIVATE
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-merge-run-engine-test vorn-lok-worker)
