target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/docs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/office_modals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pane_place.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type_ahead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp)

# The window as a user drives it, on a private X server with the real engine; where the keyboard and the
# mouse are after overlays, file panels and pane controls; what a person types and pastes reaches the
# document shown: while it opens, after a hand-over, a paste; starts without a documents folder or a display.
list(APPEND vorn_doc_x11_tests ${CMAKE_CURRENT_LIST_DIR}/window_x11_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/focus_x11_test.cpp ${CMAKE_CURRENT_LIST_DIR}/typing_x11_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_x11_test.cpp ${CMAKE_CURRENT_LIST_DIR}/start_x11_test.cpp)

# What the render derives from the window's state, offscreen.
list(APPEND vorn_doc_gui_tests ${CMAKE_CURRENT_LIST_DIR}/render_values_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab_keys_test.cpp)

# The window over a real document in the real worker, offscreen.
list(APPEND vorn_doc_engine_tests ${CMAKE_CURRENT_LIST_DIR}/window_engine_test.cpp)
