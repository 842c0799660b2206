# Mail merge: the pane, its model and flows, and the run (merge/run).
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/merge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wrap_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/merge_flows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/merge_pane.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/run/run.cmake)
list(APPEND vorn_doc_engine_tests ${CMAKE_CURRENT_LIST_DIR}/merge_pane_engine_test.cpp)
# The merge in the running program, on a private X server.
list(APPEND vorn_doc_x11_tests ${CMAKE_CURRENT_LIST_DIR}/merge_x11_test.cpp)
list(APPEND vorn_doc_gui_tests ${CMAKE_CURRENT_LIST_DIR}/merge_pane_test.cpp)
