# The mail-merge run: the two-pass field fill and one output file per record.
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/records.cpp)
