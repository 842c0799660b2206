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

target_sources(vorn-lok-unit-test PRIVATE
  ${vorn_lok_events_dir}/records_test.cpp ${vorn_lok_events_dir}/parse_test.cpp
  ${vorn_lok_events_dir}/store_test.cpp ${vorn_lok_events_dir}/writer_test.cpp)
target_link_libraries(vorn-lok-unit-test PRIVATE vorn-lok-worker-lib)
target_sources(vorn-lok-engine-test PRIVATE ${vorn_lok_events_dir}/events_engine_test.cpp)
