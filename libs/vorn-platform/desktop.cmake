# Desktop services: the instance lock and door, clipboard, sibling apps, probes and diagnostics.
target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/apps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard.cpp)
target_link_libraries(vorn-platform PUBLIC vorn-ipc)

vorn_test(NAME vorn-platform-apps-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/apps_test.cpp LIBS vorn-platform LABELS unit)

target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/instance/lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instance/door.cpp)
add_executable(vorn-instance-holder ${CMAKE_CURRENT_LIST_DIR}/instance/instance_holder.cpp)
target_link_libraries(vorn-instance-holder PRIVATE vorn-platform Threads::Threads)
vorn_test(NAME vorn-platform-instance-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/instance/instance_test.cpp
          LIBS vorn-platform LABELS unit)
target_compile_definitions(vorn-platform-instance-test PRIVATE
  VORN_INSTANCE_HOLDER="$<TARGET_FILE:vorn-instance-holder>")
add_dependencies(vorn-platform-instance-test vorn-instance-holder)
