# vorn_test(NAME name SOURCES a.cpp b.cpp LIBS x y LABELS unit [TIMEOUT s])
# One test binary; every gtest case in it becomes a ctest test carrying the labels.
function(vorn_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # The fuzz build makes only the fuzz targets; its ctest runs their corpora and nothing else.
  if(VORN_FUZZ)
    return()
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "VORN_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
