target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/back_navigation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_args.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_pick.cpp
  ${CMAKE_CURRENT_LIST_DIR}/doc_actions.cpp)
vorn_test(NAME vorn-doc-actions-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/actions_test.cpp
  LIBS vorn-doc-app vorn-qt-testing LABELS gui)
vorn_test(NAME vorn-doc-actions-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/actions_engine_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 180)
target_compile_definitions(vorn-doc-actions-engine-test PRIVATE VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-actions-engine-test vorn-lok-worker)
# The running program edited with real key and mouse events, on a private X server.
vorn_test(NAME vorn-doc-editing-x11-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/editing_x11_test.cpp
  LIBS vorn-office vorn-test-support LABELS x11 TIMEOUT 240)
target_compile_definitions(vorn-doc-editing-x11-test PRIVATE VORN_DOC_PROGRAM="$<TARGET_FILE:vorn-doc>"
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-editing-x11-test vorn-doc vorn-lok-worker)
