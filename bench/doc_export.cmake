# The word processor's PDF export of a 100-page DOCX beside soffice's headless conversion of the same file.
# Deferred to the end of the folder, since the worker and the window library are made elsewhere.
function(vorn_bench_doc_export)
  if(TARGET vorn-doc-app AND TARGET vorn-lok-worker-lib)
    add_executable(vorn-bench-doc-export ${CMAKE_SOURCE_DIR}/bench/office_bench.cpp
                                         ${CMAKE_SOURCE_DIR}/bench/doc_export_bench.cpp)
    target_link_libraries(vorn-bench-doc-export PRIVATE vorn-doc-app vorn-lok-worker-lib benchmark::benchmark)
    add_dependencies(vorn-bench-doc-export vorn-lok-worker)
  endif()
endfunction()
cmake_language(DEFER CALL vorn_bench_doc_export)
