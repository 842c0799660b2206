# Mail merge: the pane, its model and flows, and the run (merge/run).
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/merge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wrap_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/merge_flows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/merge_pane.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/run/run.cmake)
vorn_test(NAME vorn-doc-merge-pane-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/merge_pane_engine_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 300)
target_compile_definitions(vorn-doc-merge-pane-engine-test PRIVATE
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-merge-pane-engine-test vorn-lok-worker)
# The merge in the running program, on a private X server.
vorn_test(NAME vorn-doc-merge-x11-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/merge_x11_test.cpp
  LIBS vorn-office vorn-test-support LABELS x11 TIMEOUT 300)
target_compile_definitions(vorn-doc-merge-x11-test PRIVATE VORN_DOC_PROGRAM="$<TARGET_FILE:vorn-doc>"
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-merge-x11-test vorn-doc vorn-lok-worker)
vorn_test(NAME vorn-doc-merge-pane-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/merge_pane_test.cpp
  LIBS vorn-doc-app vorn-qt-testing LABELS gui)
