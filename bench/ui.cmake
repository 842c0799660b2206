# The UI layer's figures: icon paint (cold and cached) and one key dispatch through a 10-deep widget tree.
add_executable(vorn-bench-ui ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp)
target_link_libraries(vorn-bench-ui PRIVATE vorn-widgets benchmark::benchmark)

# Typing into a 100 KB multi-line text input: the model update and the relayout per keystroke.
add_executable(vorn-bench-text-input ${CMAKE_CURRENT_LIST_DIR}/text_input_bench.cpp)
target_link_libraries(vorn-bench-text-input PRIVATE vorn-widgets benchmark::benchmark)
