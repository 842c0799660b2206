# The application shell and start-up, drawn with the widget kit: the shared command vocabulary and menus
# (commands/), the shell frame, side panels and root view (shell/), the paths the app is asked to open
# (opening/) and the program's main and run sequence (run/).
add_library(vorn-shell
  ${CMAKE_CURRENT_LIST_DIR}/../commands/actions.hpp ${CMAKE_CURRENT_LIST_DIR}/../commands/actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../commands/file_commands.hpp ${CMAKE_CURRENT_LIST_DIR}/../commands/file_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../commands/app_menu.hpp ${CMAKE_CURRENT_LIST_DIR}/../commands/app_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel_widths.hpp ${CMAKE_CURRENT_LIST_DIR}/panel_widths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel.hpp ${CMAKE_CURRENT_LIST_DIR}/panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell.hpp ${CMAKE_CURRENT_LIST_DIR}/shell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/root.hpp ${CMAKE_CURRENT_LIST_DIR}/root.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_toast.hpp ${CMAKE_CURRENT_LIST_DIR}/output_toast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../opening/opening.hpp ${CMAKE_CURRENT_LIST_DIR}/../opening/opening.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../run/launch.hpp ${CMAKE_CURRENT_LIST_DIR}/../run/launch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../run/run.hpp ${CMAKE_CURRENT_LIST_DIR}/../run/run.cpp)
target_link_libraries(vorn-shell PUBLIC vorn-ui vorn-widgets vorn-settings-window vorn-ui-i18n vorn-ui-theme
                      vorn-ui-updates vorn-platform)
set_target_properties(vorn-shell PROPERTIES AUTOMOC ON)

target_sources(vorn-ui-unit-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/shell_unit_test.cpp)
target_sources(vorn-ui-gui-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/shell_test.cpp)
