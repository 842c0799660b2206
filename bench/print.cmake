# Page imposition of a 200-page PDF, one and four pages a sheet.
add_executable(vorn-bench-print ${CMAKE_CURRENT_LIST_DIR}/print_bench.cpp
  ${CMAKE_SOURCE_DIR}/libs/vorn-platform/print/linux/test_pdf.cpp)
target_link_libraries(vorn-bench-print PRIVATE vorn-platform vorn-test-support benchmark::benchmark)
