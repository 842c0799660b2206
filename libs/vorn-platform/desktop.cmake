# Desktop services: the instance lock and door, clipboard, sibling apps, probes and diagnostics.
target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/apps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard.cpp)
target_link_libraries(vorn-platform PUBLIC vorn-ipc)

vorn_test(NAME vorn-platform-apps-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/apps_test.cpp LIBS vorn-platform vorn-test-support LABELS unit)

target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/instance/lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instance/door.cpp)
add_executable(vorn-instance-holder ${CMAKE_CURRENT_LIST_DIR}/instance/instance_holder.cpp)
target_link_libraries(vorn-instance-holder PRIVATE vorn-platform Threads::Threads)
vorn_test(NAME vorn-platform-instance-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/instance/instance_test.cpp
          LIBS vorn-platform vorn-test-support LABELS unit)
target_compile_definitions(vorn-platform-instance-test PRIVATE
  VORN_INSTANCE_HOLDER="$<TARGET_FILE:vorn-instance-holder>")
add_dependencies(vorn-platform-instance-test vorn-instance-holder)

target_sources(vorn-platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/graphics.cpp)

# The clipboard against a real X server (a private Xvfb unless DISPLAY names one) and another program on it.
add_executable(vorn-clipboard-peer ${CMAKE_CURRENT_LIST_DIR}/clipboard_peer.cpp)
target_link_libraries(vorn-clipboard-peer PRIVATE Qt6::Gui)
vorn_test(NAME vorn-platform-clipboard-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_test.cpp
          LIBS vorn-platform vorn-test-support LABELS x11)
target_compile_definitions(vorn-platform-clipboard-test PRIVATE
  VORN_CLIPBOARD_PEER="$<TARGET_FILE:vorn-clipboard-peer>")
add_dependencies(vorn-platform-clipboard-test vorn-clipboard-peer)

target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/accessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/diagnostics.cpp PROPERTIES
  COMPILE_DEFINITIONS VORN_VERSION="${PROJECT_VERSION}")
vorn_test(NAME vorn-platform-probes-test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessibility_test.cpp ${CMAKE_CURRENT_LIST_DIR}/diagnostics_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/clipboard_open_test.cpp
  LIBS vorn-platform vorn-test-support LABELS unit)
