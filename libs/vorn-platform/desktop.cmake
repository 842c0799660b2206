# Desktop services: the instance lock and door, clipboard, sibling apps, probes and diagnostics.
target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/apps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard.cpp)
target_link_libraries(vorn-platform PUBLIC vorn-ipc)

target_sources(vorn-platform-unit-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/apps_test.cpp)

target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/instance/lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instance/door.cpp)
add_executable(vorn-instance-holder ${CMAKE_CURRENT_LIST_DIR}/instance/instance_holder.cpp)
target_link_libraries(vorn-instance-holder PRIVATE vorn-platform Threads::Threads)
target_sources(vorn-platform-unit-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/instance/instance_test.cpp)
target_compile_definitions(vorn-platform-unit-test PRIVATE
  VORN_INSTANCE_HOLDER="$<TARGET_FILE:vorn-instance-holder>")
add_dependencies(vorn-platform-unit-test vorn-instance-holder)

target_sources(vorn-platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/graphics.cpp)

# The clipboard against a real X server (a private Xvfb unless DISPLAY names one) and another program on it.
add_executable(vorn-clipboard-peer ${CMAKE_CURRENT_LIST_DIR}/clipboard_peer.cpp)
target_link_libraries(vorn-clipboard-peer PRIVATE Qt6::Gui)
target_sources(vorn-platform-x11-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/clipboard_test.cpp)
target_compile_definitions(vorn-platform-x11-test PRIVATE
  VORN_CLIPBOARD_PEER="$<TARGET_FILE:vorn-clipboard-peer>")
add_dependencies(vorn-platform-x11-test vorn-clipboard-peer)

target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/accessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/diagnostics.cpp PROPERTIES
  COMPILE_DEFINITIONS VORN_VERSION="${PROJECT_VERSION}")
target_sources(vorn-platform-unit-test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/accessibility_test.cpp ${CMAKE_CURRENT_LIST_DIR}/diagnostics_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_open_test.cpp)
