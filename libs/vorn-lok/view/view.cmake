# The document view: the per-tab view of an engine document with its lane, tile cache, pushed state and
# input handling. A library above the kit: the worker never links it.
add_library(vorn-lok-view
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lok_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pointer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/border_drag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/off.cpp)
set_target_properties(vorn-lok-view PROPERTIES AUTOMOC ON)
target_link_libraries(vorn-lok-view PUBLIC vorn-lok-core vorn-widgets vorn-qt)

target_sources(vorn-lok-unit-test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/lok_view_test.cpp ${CMAKE_CURRENT_LIST_DIR}/watch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pointer_test.cpp
  # The off-thread reads on the scripted worker.
  ${CMAKE_CURRENT_LIST_DIR}/off_test.cpp)
target_link_libraries(vorn-lok-unit-test PRIVATE vorn-lok-view vorn-qt-testing)
# On the real worker.
target_sources(vorn-lok-engine-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/view_engine_test.cpp)
target_link_libraries(vorn-lok-engine-test PRIVATE vorn-lok-view vorn-qt-testing)
