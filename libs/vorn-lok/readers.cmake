# Readers of the engine's JSON answers and the sheet run geometry.
target_sources(vorn-lok-core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/review.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values.cpp)
target_sources(vorn-lok-unit-test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/review_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sheet_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values_test.cpp)
