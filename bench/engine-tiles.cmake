# Tile figures in the engine benchmark: a tile's round trip through the worker next to a direct paintTile
# in this process. Deferred to the end of the folder, since the program is made by another fragment.
function(vorn_bench_engine_tiles)
  if(TARGET vorn-bench-engine AND TARGET vorn-lok-worker-lib)
    target_sources(vorn-bench-engine PRIVATE ${CMAKE_SOURCE_DIR}/bench/engine_tiles_bench.cpp)
    target_link_libraries(vorn-bench-engine PRIVATE vorn-lok-core vorn-lok-worker-lib)
    add_dependencies(vorn-bench-engine vorn-lok-worker)
  endif()
endfunction()
cmake_language(DEFER CALL vorn_bench_engine_tiles)
