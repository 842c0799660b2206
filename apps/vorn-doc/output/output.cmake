# Print and export through the output dialog.
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/output_flow.cpp ${CMAKE_CURRENT_LIST_DIR}/output_dialog.cpp)
vorn_test(NAME vorn-doc-output-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/output_engine_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine dbus TIMEOUT 240)
target_compile_definitions(vorn-doc-output-engine-test PRIVATE
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>"
  FAKE_PORTAL="${PROJECT_SOURCE_DIR}/libs/vorn-platform/print/linux/fake_portal.py")
add_dependencies(vorn-doc-output-engine-test vorn-lok-worker)
vorn_test(NAME vorn-doc-output-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/output_dialog_test.cpp
  LIBS vorn-doc-app vorn-qt-testing Qt6::Test LABELS gui)
vorn_test(NAME vorn-doc-print-x11-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_x11_test.cpp
  LIBS vorn-office vorn-test-support Qt6::Core LABELS x11 dbus TIMEOUT 240)
target_compile_definitions(vorn-doc-print-x11-test PRIVATE VORN_DOC_PROGRAM="$<TARGET_FILE:vorn-doc>"
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>"
  FAKE_PORTAL="${PROJECT_SOURCE_DIR}/libs/vorn-platform/print/linux/fake_portal.py")
add_dependencies(vorn-doc-print-x11-test vorn-doc vorn-lok-worker)
