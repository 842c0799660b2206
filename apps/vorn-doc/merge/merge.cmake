# Mail merge: the run (merge/run); the merge pane adds its own sources here.
include(${CMAKE_CURRENT_LIST_DIR}/run/run.cmake)
