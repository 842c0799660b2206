# The release check, its banner and download, and the installer started at quit.
add_library(vorn-ui-updates
  ${CMAKE_CURRENT_LIST_DIR}/updates.hpp ${CMAKE_CURRENT_LIST_DIR}/updates.cpp ${CMAKE_CURRENT_LIST_DIR}/installer.cpp)
set_target_properties(vorn-ui-updates PROPERTIES AUTOMOC ON)
target_link_libraries(vorn-ui-updates PUBLIC vorn-ui vorn-widgets)
add_executable(vorn-updates-installer-child ${CMAKE_CURRENT_LIST_DIR}/installer_child.cpp)
target_link_libraries(vorn-updates-installer-child PRIVATE vorn-ui-updates)
target_sources(vorn-ui-gui-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/updates_test.cpp)
target_compile_definitions(vorn-ui-gui-test PRIVATE
  HTTP_SERVER="${PROJECT_SOURCE_DIR}/libs/vorn-platform/update/http_server.py"
  VORN_INSTALLER_CHILD="$<TARGET_FILE:vorn-updates-installer-child>")
add_dependencies(vorn-ui-gui-test vorn-updates-installer-child)
