# The navigator: headings, pages and bookmarks of the active tab, where each row jumps, and its pane.
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/navigator_pane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigator_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigator.cpp)
list(APPEND vorn_doc_unit_tests ${CMAKE_CURRENT_LIST_DIR}/navigator_test.cpp)
list(APPEND vorn_doc_engine_tests ${CMAKE_CURRENT_LIST_DIR}/navigator_engine_test.cpp)
list(APPEND vorn_doc_x11_tests ${CMAKE_CURRENT_LIST_DIR}/navigator_x11_test.cpp)
