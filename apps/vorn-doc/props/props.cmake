# The properties pane's model and commands (vorn_doc::props).
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/props_pane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/units.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pairs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/props.cpp)
# The pane's frame and its text, style and paragraph sections.
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/style_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paragraph_section.cpp)
# The field editors and the page, table and image sections.
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/editors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_section.cpp)

vorn_test(NAME vorn-doc-props-test
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/units_test.cpp ${CMAKE_CURRENT_LIST_DIR}/page_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/props_test.cpp ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp
          LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS unit)
target_compile_definitions(vorn-doc-props-test PRIVATE VORN_DOC_FAKE_WORKER="$<TARGET_FILE:vorn-lok-doc-fake-worker>")
add_dependencies(vorn-doc-props-test vorn-lok-doc-fake-worker)
vorn_test(NAME vorn-doc-props-pane-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pane_test.cpp
          LIBS vorn-doc-app vorn-qt-testing LABELS gui)

vorn_test(NAME vorn-doc-props-editors-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/editors_test.cpp
          LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS unit)
target_compile_definitions(vorn-doc-props-editors-test PRIVATE VORN_DOC_FAKE_WORKER="$<TARGET_FILE:vorn-lok-doc-fake-worker>")
add_dependencies(vorn-doc-props-editors-test vorn-lok-doc-fake-worker)

# On the real worker, which a later fragment makes.
set(vorn_doc_props_dir ${CMAKE_CURRENT_LIST_DIR})
function(vorn_doc_props_engine_test)
  vorn_test(NAME vorn-doc-props-engine-test SOURCES ${vorn_doc_props_dir}/props_engine_test.cpp
            LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 180)
  target_compile_definitions(vorn-doc-props-engine-test PRIVATE VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
  add_dependencies(vorn-doc-props-engine-test vorn-lok-worker)
  vorn_test(NAME vorn-doc-props-objects-engine-test SOURCES ${vorn_doc_props_dir}/objects_engine_test.cpp
            LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 300)
  target_compile_definitions(vorn-doc-props-objects-engine-test PRIVATE VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
  add_dependencies(vorn-doc-props-objects-engine-test vorn-lok-worker)
  vorn_test(NAME vorn-doc-props-pane-engine-test SOURCES ${vorn_doc_props_dir}/pane_engine_test.cpp
            LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 300)
  target_compile_definitions(vorn-doc-props-pane-engine-test PRIVATE VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
  add_dependencies(vorn-doc-props-pane-engine-test vorn-lok-worker)
endfunction()
cmake_language(DEFER CALL vorn_doc_props_engine_test)
