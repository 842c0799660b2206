# The review pane: its state (comment threads, time notes and tracked changes of the active tab) and its view.
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/review_pane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/review_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comment_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/review.cpp
  ${CMAKE_CURRENT_LIST_DIR}/threads.cpp)
list(APPEND vorn_doc_unit_tests ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp ${CMAKE_CURRENT_LIST_DIR}/review_test.cpp)
list(APPEND vorn_doc_engine_tests ${CMAKE_CURRENT_LIST_DIR}/review_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/review_pane_engine_test.cpp)
list(APPEND vorn_doc_gui_tests ${CMAKE_CURRENT_LIST_DIR}/review_view_test.cpp)
