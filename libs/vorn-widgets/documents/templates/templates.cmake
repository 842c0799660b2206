# The template picker: the picking state and its filter rules, and the picker widget with its preview.
target_sources(vorn-widgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/picking.cpp ${CMAKE_CURRENT_LIST_DIR}/picker.cpp)
vorn_test(NAME vorn-widgets-templates-unit-test
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/picking_test.cpp
          LIBS vorn-widgets LABELS unit)
vorn_test(NAME vorn-widgets-templates-gui-test
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/picker_test.cpp
          LIBS vorn-widgets vorn-qt-testing Qt6::Test LABELS gui SCRIPT_HEAP)
