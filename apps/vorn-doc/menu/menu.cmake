target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/app_menus.cpp ${CMAKE_CURRENT_LIST_DIR}/spelling_menu.cpp)

# The menus' entries and the context menu's enablement, offscreen.
vorn_test(NAME vorn-doc-menu-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/menus_test.cpp
  LIBS vorn-doc-app vorn-qt-testing LABELS gui)

# Spelling suggestions on the real worker.
vorn_test(NAME vorn-doc-menu-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/spelling_engine_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 240)
target_compile_definitions(vorn-doc-menu-engine-test PRIVATE VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-menu-engine-test vorn-lok-worker)

# The menus in the running program, on a private X server.
vorn_test(NAME vorn-doc-menu-x11-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/menus_x11_test.cpp
  LIBS vorn-office vorn-test-support LABELS x11 TIMEOUT 240)
target_compile_definitions(vorn-doc-menu-x11-test PRIVATE VORN_DOC_PROGRAM="$<TARGET_FILE:vorn-doc>"
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-menu-x11-test vorn-doc vorn-lok-worker)
