# Print and export through the output dialog.
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/output_flow.cpp)
