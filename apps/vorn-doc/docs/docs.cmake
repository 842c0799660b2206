target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/docs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/office_modals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pane_place.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type_ahead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp)

# The window as a user drives it, on a private X server with the real engine.
vorn_test(NAME vorn-doc-window-x11-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_x11_test.cpp
  LIBS vorn-office vorn-test-support LABELS x11 TIMEOUT 240)
target_compile_definitions(vorn-doc-window-x11-test PRIVATE VORN_DOC_PROGRAM="$<TARGET_FILE:vorn-doc>"
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>" VORN_DOCS_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/docs")
add_dependencies(vorn-doc-window-x11-test vorn-doc vorn-lok-worker)

# Where the keyboard and the mouse are after overlays, file panels and pane controls, in the running window.
vorn_test(NAME vorn-doc-focus-x11-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/focus_x11_test.cpp
  LIBS vorn-office vorn-test-support LABELS x11 TIMEOUT 400)
target_compile_definitions(vorn-doc-focus-x11-test PRIVATE VORN_DOC_PROGRAM="$<TARGET_FILE:vorn-doc>"
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-focus-x11-test vorn-doc vorn-lok-worker)

# What a person types and pastes reaches the document shown: while it opens, after a hand-over, a paste.
vorn_test(NAME vorn-doc-typing-x11-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/typing_x11_test.cpp
  LIBS vorn-office vorn-test-support LABELS x11 TIMEOUT 600)
target_compile_definitions(vorn-doc-typing-x11-test PRIVATE VORN_DOC_PROGRAM="$<TARGET_FILE:vorn-doc>"
  VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-typing-x11-test vorn-doc vorn-lok-worker)

# What the render derives from the window's state, offscreen.
vorn_test(NAME vorn-doc-docs-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_values_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab_keys_test.cpp
  LIBS vorn-doc-app vorn-qt-testing LABELS gui)

# The window over a real document in the real worker, offscreen.
vorn_test(NAME vorn-doc-docs-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_engine_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 180)
target_compile_definitions(vorn-doc-docs-engine-test PRIVATE VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>"
  VORN_DOCS_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/docs"
  VORN_TESTDATA="${PROJECT_SOURCE_DIR}/libs/vorn-lok/worker/testdata")
add_dependencies(vorn-doc-docs-engine-test vorn-lok-worker)
