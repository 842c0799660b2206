target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/app_menus.cpp ${CMAKE_CURRENT_LIST_DIR}/spelling_menu.cpp)

# The menus' entries and the context menu's enablement, offscreen.
list(APPEND vorn_doc_gui_tests ${CMAKE_CURRENT_LIST_DIR}/menus_test.cpp)

# Spelling suggestions on the real worker.
list(APPEND vorn_doc_engine_tests ${CMAKE_CURRENT_LIST_DIR}/spelling_engine_test.cpp)

# The menus in the running program, on a private X server.
list(APPEND vorn_doc_x11_tests ${CMAKE_CURRENT_LIST_DIR}/menus_x11_test.cpp)
