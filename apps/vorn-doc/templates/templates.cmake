# The built-in new-document templates.
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/templates.cpp ${CMAKE_CURRENT_LIST_DIR}/template_choice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/template_picker.cpp)
vorn_test(NAME vorn-doc-templates-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/templates_test.cpp
  LIBS vorn-doc-app LABELS unit)
vorn_test(NAME vorn-doc-templates-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/templates_engine_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 180)
target_compile_definitions(vorn-doc-templates-engine-test PRIVATE
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-templates-engine-test vorn-lok-worker)
vorn_test(NAME vorn-doc-template-picker-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/template_picker_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS gui SCRIPT_HEAP)
