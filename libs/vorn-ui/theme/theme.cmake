# The theme's palettes and mode from the appearance settings, the desktop and the Omarchy theme in use.
add_library(vorn-ui-theme
  ${CMAKE_CURRENT_LIST_DIR}/theme.hpp ${CMAKE_CURRENT_LIST_DIR}/theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/watch.hpp ${CMAKE_CURRENT_LIST_DIR}/watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/omarchy/colors.hpp ${CMAKE_CURRENT_LIST_DIR}/omarchy/colors.cpp)
target_link_libraries(vorn-ui-theme PUBLIC vorn-ui vorn-widgets)
target_sources(vorn-ui-unit-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/omarchy/colors_test.cpp)
target_sources(vorn-ui-gui-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/theme_test.cpp)
foreach(t vorn-ui-unit-test vorn-ui-gui-test)
  target_compile_definitions(${t} PRIVATE VORN_OMARCHY_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/omarchy")
endforeach()
