# The office layer's figures on the real worker, each beside the same work done directly in this process: a
# 100-page DOCX opened to its tab showing the first tile, and saved in place. Deferred to the end of the
# folder, since the worker is made by another fragment.
function(vorn_bench_office)
  if(TARGET vorn-office AND TARGET vorn-lok-worker-lib)
    add_executable(vorn-bench-office ${CMAKE_SOURCE_DIR}/bench/office_bench.cpp
                                     ${CMAKE_SOURCE_DIR}/bench/office_open_bench.cpp
                                     ${CMAKE_SOURCE_DIR}/bench/office_save_bench.cpp)
    target_link_libraries(vorn-bench-office PRIVATE vorn-office vorn-lok-worker-lib benchmark::benchmark)
    add_dependencies(vorn-bench-office vorn-lok-worker)
  endif()
endfunction()
cmake_language(DEFER CALL vorn_bench_office)
