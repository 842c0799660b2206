# What the side panes share: the document view a pane follows.
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/bound_view.cpp)
