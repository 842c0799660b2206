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

list(APPEND vorn_doc_unit_tests
  ${CMAKE_CURRENT_LIST_DIR}/units_test.cpp ${CMAKE_CURRENT_LIST_DIR}/page_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/props_test.cpp ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editors_test.cpp)
list(APPEND vorn_doc_gui_tests ${CMAKE_CURRENT_LIST_DIR}/pane_test.cpp)
list(APPEND vorn_doc_engine_tests ${CMAKE_CURRENT_LIST_DIR}/props_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objects_engine_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pane_engine_test.cpp)
