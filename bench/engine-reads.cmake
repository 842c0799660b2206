# The worker's own reads of what the engine does not answer, on a 100-page document. Deferred to the end
# of the folder, since the program is made by another fragment.
function(vorn_bench_engine_reads)
  if(TARGET vorn-bench-engine)
    target_sources(vorn-bench-engine PRIVATE ${CMAKE_SOURCE_DIR}/bench/engine_reads_bench.cpp)
    target_link_libraries(vorn-bench-engine PRIVATE vorn-lok-core)
    add_dependencies(vorn-bench-engine vorn-lok-worker)
  endif()
endfunction()
cmake_language(DEFER CALL vorn_bench_engine_reads)
