# The engine link's benchmarks: frame codec throughput (and, from other fragments, worker round trips).
add_executable(vorn-bench-engine ${CMAKE_CURRENT_LIST_DIR}/ipc_bench.cpp)
target_link_libraries(vorn-bench-engine PRIVATE vorn-ipc benchmark::benchmark)
