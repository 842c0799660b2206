# The document view's geometry, zoom, prepaint, painting element, keys, input method and formula hints, on
# the view library that view.cmake makes.
target_sources(vorn-lok-view PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view/scroll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/zoom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/prepaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/formula.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/ime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/hints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/scroll_bars.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/render.cpp)

target_sources(vorn-lok-unit-test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view/zoom_test.cpp ${CMAKE_CURRENT_LIST_DIR}/view/prepaint_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/keyboard_test.cpp ${CMAKE_CURRENT_LIST_DIR}/view/formula_test.cpp)
target_sources(vorn-lok-gui-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/view/render_test.cpp)
target_link_libraries(vorn-lok-gui-test PRIVATE vorn-lok-view)
target_sources(vorn-lok-engine-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/view/render_engine_test.cpp)
