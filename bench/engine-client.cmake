# The engine client's figures in the engine benchmark: a version request's round trip through the real
# worker and the handshake. Deferred to the end of the folder, since the program is made by a later fragment.
function(vorn_bench_engine_client)
  if(TARGET vorn-bench-engine)
    target_sources(vorn-bench-engine PRIVATE ${CMAKE_SOURCE_DIR}/bench/engine_client_bench.cpp)
    target_link_libraries(vorn-bench-engine PRIVATE vorn-lok-core)
    if(TARGET vorn-lok-worker)
      add_dependencies(vorn-bench-engine vorn-lok-worker)
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL vorn_bench_engine_client)
