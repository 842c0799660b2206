# Desktop services: the instance lock and door, clipboard, sibling apps, probes and diagnostics.
target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/apps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard.cpp)
target_link_libraries(vorn-platform PUBLIC vorn-ipc)

vorn_test(NAME vorn-platform-apps-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/apps_test.cpp LIBS vorn-platform LABELS unit)
