# The insert dialogs: their steps on the window entity and their widgets.
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/caption_field.cpp ${CMAKE_CURRENT_LIST_DIR}/engine_gaps.cpp ${CMAKE_CURRENT_LIST_DIR}/insert_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_views.cpp)
vorn_test(NAME vorn-doc-insert-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/insert_engine_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 240)
target_compile_definitions(vorn-doc-insert-engine-test PRIVATE VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-doc-insert-engine-test vorn-lok-worker)
vorn_test(NAME vorn-doc-insert-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/insert_dialogs_test.cpp
  LIBS vorn-doc-app vorn-qt-testing vorn-test-support LABELS gui)
