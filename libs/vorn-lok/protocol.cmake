# The engine protocol's request and reply payloads, shared by both programs.
target_sources(vorn-lok-core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/client/frames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client/feed.cpp)
vorn_test(NAME vorn-lok-protocol-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/client/frames_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/client/frames_wire_test.cpp ${CMAKE_CURRENT_LIST_DIR}/client/feed_test.cpp
          LIBS vorn-lok-core LABELS unit)
