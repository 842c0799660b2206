# The built-in new-document templates.
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/templates.cpp ${CMAKE_CURRENT_LIST_DIR}/template_choice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/template_picker.cpp)
list(APPEND vorn_doc_unit_tests ${CMAKE_CURRENT_LIST_DIR}/templates_test.cpp)
list(APPEND vorn_doc_engine_tests ${CMAKE_CURRENT_LIST_DIR}/templates_engine_test.cpp)
# The picker runs the script engine, whose heap the sanitized build cannot check for leaks: a program of its own.
vorn_test(NAME vorn-doc-template-picker-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/template_picker_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS gui SCRIPT_HEAP)
