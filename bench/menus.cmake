# The menus' figures: ranking 5,000 command names with the fuzzy matcher for a 3-letter query.
add_executable(vorn-bench-menus ${CMAKE_CURRENT_LIST_DIR}/menus_bench.cpp)
target_link_libraries(vorn-bench-menus PRIVATE vorn-widgets benchmark::benchmark)
