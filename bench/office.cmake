# The office layer's save of a 100-page DOCX in place, beside the same save done directly in this process.
# Deferred to the end of the folder, since the worker is made by another fragment.
function(vorn_bench_office_save)
  if(TARGET vorn-office AND TARGET vorn-lok-worker-lib)
    add_executable(vorn-bench-office-save ${CMAKE_SOURCE_DIR}/bench/office_save_bench.cpp)
    target_link_libraries(vorn-bench-office-save PRIVATE vorn-office vorn-lok-worker-lib benchmark::benchmark)
    add_dependencies(vorn-bench-office-save vorn-lok-worker)
  endif()
endfunction()
cmake_language(DEFER CALL vorn_bench_office_save)
