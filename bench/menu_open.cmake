# Opening a menu: from a press on the File title to the first paint of its panel, on the offscreen platform.
add_executable(vorn-bench-menu-open ${CMAKE_CURRENT_LIST_DIR}/menu_open_bench.cpp)
target_link_libraries(vorn-bench-menu-open PRIVATE vorn-widgets benchmark::benchmark)
