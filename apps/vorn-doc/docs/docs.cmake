target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/docs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/office_modals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pane_place.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
