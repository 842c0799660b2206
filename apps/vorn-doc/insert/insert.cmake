# The insert dialogs: their steps on the window entity and their widgets.
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/caption_field.cpp ${CMAKE_CURRENT_LIST_DIR}/engine_gaps.cpp ${CMAKE_CURRENT_LIST_DIR}/insert_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_views.cpp)
list(APPEND vorn_doc_engine_tests ${CMAKE_CURRENT_LIST_DIR}/insert_engine_test.cpp)
list(APPEND vorn_doc_gui_tests ${CMAKE_CURRENT_LIST_DIR}/insert_dialogs_test.cpp)
