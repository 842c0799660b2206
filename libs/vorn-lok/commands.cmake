# The command table and its argument builder, shared by both programs.
target_sources(vorn-lok-core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/white_space.cpp)
vorn_test(NAME vorn-lok-commands-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/commands_test.cpp
          LIBS vorn-lok-core LABELS unit)
