# Core services: environment flags, data folders and storage, the settings-file layer, the user's names and
# the fatal start-up report.
target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/env.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user.cpp)
target_link_libraries(vorn-platform PUBLIC vorn-ipc)

target_sources(vorn-platform-unit-test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/env_test.cpp ${CMAKE_CURRENT_LIST_DIR}/storage_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_test.cpp)

# The fatal report; its dialog is the one QtWidgets piece of the platform services.
target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_dialog.cpp)
target_link_libraries(vorn-platform PRIVATE Qt6::Widgets)

add_executable(vorn-startup-child ${CMAKE_CURRENT_LIST_DIR}/startup_test_child.cpp)
target_link_libraries(vorn-startup-child PRIVATE vorn-platform Qt6::Widgets Threads::Threads)
target_sources(vorn-platform-unit-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp)
target_sources(vorn-platform-x11-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/startup_dialog_test.cpp)
foreach(t vorn-platform-unit-test vorn-platform-x11-test)
  target_compile_definitions(${t} PRIVATE VORN_STARTUP_CHILD="$<TARGET_FILE:vorn-startup-child>")
  add_dependencies(${t} vorn-startup-child)
endforeach()
