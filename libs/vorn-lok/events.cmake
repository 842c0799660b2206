# The worker's event side: the callback payload records and parsers, the event store, the document callback
# and the event writer. They join the worker's library, which a later fragment makes.
set(vorn_lok_events_dir ${CMAKE_CURRENT_LIST_DIR}/events)
function(vorn_lok_events_attach)
  target_sources(vorn-lok-worker-lib PRIVATE
    ${vorn_lok_events_dir}/records.cpp
    ${vorn_lok_events_dir}/parse.cpp
    ${vorn_lok_events_dir}/store.cpp
    ${vorn_lok_events_dir}/callback.cpp
    ${vorn_lok_events_dir}/writer.cpp)
endfunction()
cmake_language(DEFER CALL vorn_lok_events_attach)

function(vorn_lok_events_tests)
  vorn_test(NAME vorn-lok-events-test
            SOURCES ${vorn_lok_events_dir}/records_test.cpp ${vorn_lok_events_dir}/parse_test.cpp
                    ${vorn_lok_events_dir}/store_test.cpp ${vorn_lok_events_dir}/writer_test.cpp
            LIBS vorn-lok-worker-lib LABELS unit)
  vorn_test(NAME vorn-lok-events-engine-test SOURCES ${vorn_lok_events_dir}/events_engine_test.cpp
            LIBS vorn-lok-core vorn-test-support LABELS engine TIMEOUT 180)
  add_dependencies(vorn-lok-events-engine-test vorn-lok-worker)
endfunction()
cmake_language(DEFER CALL vorn_lok_events_tests)
