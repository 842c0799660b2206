# Storage figures: an atomic save of 1 MB and 50 MB beside a plain write of the same bytes with its fsync,
# and sealing a 10 MB recovery point.
add_executable(vorn-bench-files ${CMAKE_CURRENT_LIST_DIR}/files_bench.cpp)
target_link_libraries(vorn-bench-files PRIVATE vorn-files benchmark::benchmark)
