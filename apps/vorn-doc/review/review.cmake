# The review pane: its state (comment threads, time notes and tracked changes of the active tab) and its view.
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/review_pane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/review_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comment_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/review.cpp
  ${CMAKE_CURRENT_LIST_DIR}/threads.cpp)
vorn_test(NAME vorn-doc-review-test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp ${CMAKE_CURRENT_LIST_DIR}/review_test.cpp
  LIBS vorn-doc-app vorn-qt-testing LABELS unit)
vorn_test(NAME vorn-doc-review-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/review_engine_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 180)
target_compile_definitions(vorn-doc-review-engine-test PRIVATE
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-review-engine-test vorn-lok-worker)
vorn_test(NAME vorn-doc-review-view-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/review_view_test.cpp
  LIBS vorn-doc-app vorn-qt-testing LABELS gui)
vorn_test(NAME vorn-doc-review-pane-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/review_pane_engine_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 240)
target_compile_definitions(vorn-doc-review-pane-engine-test PRIVATE
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-review-pane-engine-test vorn-lok-worker)
