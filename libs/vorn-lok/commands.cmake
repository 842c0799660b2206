# The command table and its argument builder, shared by both programs.
target_sources(vorn-lok-core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/white_space.cpp)
target_sources(vorn-lok-unit-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/commands_test.cpp)
