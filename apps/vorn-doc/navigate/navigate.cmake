# The navigator's state: headings, pages and bookmarks of the active tab, and where each row jumps.
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/navigator_pane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lists_job.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigator.cpp)
vorn_test(NAME vorn-doc-navigate-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigator_test.cpp
  LIBS vorn-doc-app vorn-qt-testing LABELS unit)
vorn_test(NAME vorn-doc-navigate-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigator_engine_test.cpp
  LIBS vorn-doc-app vorn-test-support LABELS engine TIMEOUT 180)
target_compile_definitions(vorn-doc-navigate-engine-test PRIVATE
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-navigate-engine-test vorn-lok-worker)
