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

vorn_test(NAME vorn-lok-view-test
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/lok_view_test.cpp ${CMAKE_CURRENT_LIST_DIR}/watch_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/pointer_test.cpp
          LIBS vorn-lok-view vorn-qt-testing LABELS unit)

# On the real worker, which a later fragment makes.
set(vorn_lok_view_dir ${CMAKE_CURRENT_LIST_DIR})
function(vorn_lok_view_engine_test)
  vorn_test(NAME vorn-lok-view-engine-test SOURCES ${vorn_lok_view_dir}/view_engine_test.cpp
            LIBS vorn-lok-view vorn-qt-testing vorn-test-support LABELS engine TIMEOUT 120)
  target_compile_definitions(vorn-lok-view-engine-test PRIVATE VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
  add_dependencies(vorn-lok-view-engine-test vorn-lok-worker)
endfunction()
cmake_language(DEFER CALL vorn_lok_view_engine_test)

# The off-thread reads on the scripted worker.
vorn_test(NAME vorn-lok-off-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/off_test.cpp
          LIBS vorn-lok-view vorn-qt-testing vorn-test-support LABELS unit)
target_compile_definitions(vorn-lok-off-test PRIVATE VORN_DOC_FAKE_WORKER="$<TARGET_FILE:vorn-lok-doc-fake-worker>")
add_dependencies(vorn-lok-off-test vorn-lok-doc-fake-worker)
