# The properties pane's figure on the real worker: a click in the pane to the engine's state pushed back and
# the control steady. Deferred to the end of the folder, since the worker and the window's library are made
# by other fragments.
function(vorn_bench_props)
  if(TARGET vorn-doc-app AND TARGET vorn-lok-worker)
    add_executable(vorn-bench-props ${CMAKE_SOURCE_DIR}/bench/props_bench.cpp)
    target_link_libraries(vorn-bench-props PRIVATE vorn-doc-app benchmark::benchmark)
    add_dependencies(vorn-bench-props vorn-lok-worker)
  endif()
endfunction()
cmake_language(DEFER CALL vorn_bench_props)
