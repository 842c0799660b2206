# The navigator: headings, pages and bookmarks of the active tab, where each row jumps, and its pane.
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/navigator_pane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigator_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigator.cpp)
vorn_test(NAME vorn-doc-navigate-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigator_test.cpp
  LIBS vorn-doc-app vorn-qt-testing LABELS unit)
vorn_test(NAME vorn-doc-navigate-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigator_engine_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support Qt6::Test LABELS engine TIMEOUT 300)
target_compile_definitions(vorn-doc-navigate-engine-test PRIVATE
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-navigate-engine-test vorn-lok-worker)
vorn_test(NAME vorn-doc-navigate-x11-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigator_x11_test.cpp
  LIBS vorn-office vorn-test-support LABELS x11 TIMEOUT 300)
target_compile_definitions(vorn-doc-navigate-x11-test PRIVATE VORN_DOC_PROGRAM="$<TARGET_FILE:vorn-doc>"
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-navigate-x11-test vorn-doc vorn-lok-worker)
