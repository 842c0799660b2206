# The engine protocol's request and reply payloads, shared by both programs.
target_sources(vorn-lok-core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/client/frames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client/feed.cpp)
target_sources(vorn-lok-unit-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/client/frames_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client/frames_wire_test.cpp ${CMAKE_CURRENT_LIST_DIR}/client/feed_test.cpp)
