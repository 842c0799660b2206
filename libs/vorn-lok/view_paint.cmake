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

vorn_test(NAME vorn-lok-view-paint-test
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/view/zoom_test.cpp ${CMAKE_CURRENT_LIST_DIR}/view/prepaint_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/view/keyboard_test.cpp ${CMAKE_CURRENT_LIST_DIR}/view/formula_test.cpp
          LIBS vorn-lok-view LABELS unit)

vorn_test(NAME vorn-lok-view-element-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/view/render_test.cpp
          LIBS vorn-lok-view vorn-qt-testing LABELS gui)

# The view on the real worker, which a later fragment makes.
set(vorn_lok_view_paint_dir ${CMAKE_CURRENT_LIST_DIR})
function(vorn_lok_view_paint_engine_test)
  vorn_test(NAME vorn-lok-view-paint-engine-test SOURCES ${vorn_lok_view_paint_dir}/view/render_engine_test.cpp
            LIBS vorn-lok-view vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 180)
  target_compile_definitions(vorn-lok-view-paint-engine-test PRIVATE
    VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
  add_dependencies(vorn-lok-view-paint-engine-test vorn-lok-worker)
endfunction()
cmake_language(DEFER CALL vorn_lok_view_paint_engine_test)
