# The document view's figures on the real worker, each beside the same work done directly in this process:
# a full viewport painted from an empty cache, a long DOCX from open to its first tile drawn, and a
# keystroke to its repainted tile. Deferred to the end of the folder, since the worker is made by another
# fragment.
function(vorn_bench_view)
  if(TARGET vorn-lok-view AND TARGET vorn-lok-worker-lib)
    add_executable(vorn-bench-view ${CMAKE_SOURCE_DIR}/bench/view_paint_bench.cpp
                                  ${CMAKE_SOURCE_DIR}/bench/view_keystroke_bench.cpp)
    target_link_libraries(vorn-bench-view PRIVATE vorn-lok-view vorn-lok-worker-lib benchmark::benchmark)
    add_dependencies(vorn-bench-view vorn-lok-worker)
  endif()
endfunction()
cmake_language(DEFER CALL vorn_bench_view)
