# The engine reads that open the formula, bookmark and cross-reference dialogs.
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dialog_reads.cpp)
