target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/back_navigation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_args.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_pick.cpp
  ${CMAKE_CURRENT_LIST_DIR}/doc_actions.cpp)
