# The template picker: the picking state and its filter rules, and the picker widget with its preview.
target_sources(vorn-widgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/picking.cpp ${CMAKE_CURRENT_LIST_DIR}/picker.cpp)
list(APPEND unit_tests ${CMAKE_CURRENT_LIST_DIR}/picking_test.cpp)
list(APPEND script_gui_tests ${CMAKE_CURRENT_LIST_DIR}/picker_test.cpp)
