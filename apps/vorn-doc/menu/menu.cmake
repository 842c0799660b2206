target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/app_menus.cpp ${CMAKE_CURRENT_LIST_DIR}/spelling_menu.cpp)

# The menus' entries and the context menu's enablement, offscreen.
vorn_test(NAME vorn-doc-menu-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/menus_test.cpp
  LIBS vorn-doc-app vorn-qt-testing LABELS gui)
