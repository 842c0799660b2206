# The mail merge's data file and record numbers.
target_sources(vorn-doc-app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/source.cpp)
vorn_test(NAME vorn-doc-merge-source-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/source_test.cpp
  LIBS vorn-doc-app vorn-test-support LABELS unit)
