target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/back_navigation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_args.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_pick.cpp
  ${CMAKE_CURRENT_LIST_DIR}/doc_actions.cpp)
list(APPEND vorn_doc_gui_tests ${CMAKE_CURRENT_LIST_DIR}/actions_test.cpp)
list(APPEND vorn_doc_engine_tests ${CMAKE_CURRENT_LIST_DIR}/actions_engine_test.cpp)
# The running program edited with real key and mouse events, on a private X server.
list(APPEND vorn_doc_x11_tests ${CMAKE_CURRENT_LIST_DIR}/editing_x11_test.cpp)
