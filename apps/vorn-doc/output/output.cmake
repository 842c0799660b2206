# Print and export through the output dialog.
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/output_flow.cpp ${CMAKE_CURRENT_LIST_DIR}/output_dialog.cpp)
# Printing to the fake Print portal on a private session bus, through the worker and in the running program.
list(APPEND vorn_doc_engine_dbus_tests ${CMAKE_CURRENT_LIST_DIR}/output_engine_test.cpp)
list(APPEND vorn_doc_gui_tests ${CMAKE_CURRENT_LIST_DIR}/output_dialog_test.cpp)
list(APPEND vorn_doc_x11_dbus_tests ${CMAKE_CURRENT_LIST_DIR}/print_x11_test.cpp)
