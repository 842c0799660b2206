# The document view's library and tests (view/view.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/view/view.cmake)
