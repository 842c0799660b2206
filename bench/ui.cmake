# The UI layer's figures: icon paint (cold and cached), one key dispatch through a 10-deep widget tree, one
# keystroke into a 100 KB text input, opening the File menu of a menu bar to the first paint of its panel,
# and one keystroke of the command palette over 2,000 commands.
add_executable(vorn-bench-ui ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp)
target_link_libraries(vorn-bench-ui PRIVATE vorn-widgets benchmark::benchmark)

