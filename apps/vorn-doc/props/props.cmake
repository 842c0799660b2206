# The properties pane's model and commands (vorn_doc::props).
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/units.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pairs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/props.cpp)

vorn_test(NAME vorn-doc-props-test
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/units_test.cpp ${CMAKE_CURRENT_LIST_DIR}/page_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/props_test.cpp
          LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS unit)
target_compile_definitions(vorn-doc-props-test PRIVATE VORN_DOC_FAKE_WORKER="$<TARGET_FILE:vorn-lok-doc-fake-worker>")
add_dependencies(vorn-doc-props-test vorn-lok-doc-fake-worker)
