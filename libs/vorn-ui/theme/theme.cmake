# The theme's palettes and mode from the appearance settings, the desktop and the Omarchy theme in use.
add_library(vorn-ui-theme
  ${CMAKE_CURRENT_LIST_DIR}/theme.hpp ${CMAKE_CURRENT_LIST_DIR}/theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/watch.hpp ${CMAKE_CURRENT_LIST_DIR}/watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/omarchy/colors.hpp ${CMAKE_CURRENT_LIST_DIR}/omarchy/colors.cpp)
target_link_libraries(vorn-ui-theme PUBLIC vorn-ui vorn-widgets)
vorn_test(NAME vorn-ui-theme-unit-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/omarchy/colors_test.cpp
          LIBS vorn-ui-theme vorn-test-support LABELS unit)
target_compile_definitions(vorn-ui-theme-unit-test PRIVATE VORN_OMARCHY_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/omarchy")
vorn_test(NAME vorn-ui-theme-gui-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/theme_test.cpp
          LIBS vorn-ui-theme vorn-qt-testing vorn-test-support LABELS gui)
target_compile_definitions(vorn-ui-theme-gui-test PRIVATE VORN_OMARCHY_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/omarchy")
