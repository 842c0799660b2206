# Mail merge: the pane and the run (merge/run).
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/merge_pane.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/run/run.cmake)
