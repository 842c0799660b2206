# The settings store: shared and per-app settings, the watch on the suite folder, window place, side-panel
# widths, autosave and the app switch list; and the settings window.
target_sources(vorn-ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mod.hpp ${CMAKE_CURRENT_LIST_DIR}/mod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/watch.hpp ${CMAKE_CURRENT_LIST_DIR}/watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/watch_retry.hpp
  ${CMAKE_CURRENT_LIST_DIR}/frame.hpp ${CMAKE_CURRENT_LIST_DIR}/frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panels.hpp ${CMAKE_CURRENT_LIST_DIR}/panels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autosave.hpp ${CMAKE_CURRENT_LIST_DIR}/autosave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_switch.cpp)

# The settings window, drawn with the widget kit. A library of its own, so that what needs only the store
# (the settings-file fuzz target) builds no widgets.
add_library(vorn-settings-window
  ${CMAKE_CURRENT_LIST_DIR}/apply.hpp ${CMAKE_CURRENT_LIST_DIR}/apply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.hpp ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/git.hpp ${CMAKE_CURRENT_LIST_DIR}/git.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage_section.hpp ${CMAKE_CURRENT_LIST_DIR}/storage_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics_section.hpp ${CMAKE_CURRENT_LIST_DIR}/diagnostics_section.cpp)
target_link_libraries(vorn-settings-window PUBLIC vorn-ui vorn-widgets vorn-ui-theme)
set_target_properties(vorn-settings-window PROPERTIES AUTOMOC ON)

add_executable(vorn-settings-child ${CMAKE_CURRENT_LIST_DIR}/settings_test_child.cpp)
target_link_libraries(vorn-settings-child PRIVATE vorn-ui Threads::Threads)

target_sources(vorn-ui-unit-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/settings_unit_test.cpp)
target_sources(vorn-ui-gui-test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp)
target_compile_definitions(vorn-ui-gui-test PRIVATE VORN_SETTINGS_CHILD="$<TARGET_FILE:vorn-settings-child>")
add_dependencies(vorn-ui-gui-test vorn-settings-child)
