# vorn_test(NAME name SOURCES a.cpp b.cpp LIBS x y LABELS unit [TIMEOUT s] [SCRIPT_HEAP])
# One test binary; every gtest case in it becomes a ctest test carrying the labels. A sanitized build keeps
# the program (other targets may refer to it) but registers only the labels it runs. SCRIPT_HEAP: the
# program runs the JavaScript engine, whose heap LeakSanitizer cannot read (the engine maps its own memory),
# so everything reached only from script objects would read as leaked: its sanitized run checks no leaks.
function(vorn_test)
  cmake_parse_arguments(T "SCRIPT_HEAP" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  vorn_test_registered(registered "${T_LABELS}")
  if(NOT registered)
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${T_NAME} ${T_SOURCES})
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # The fuzz build makes only the fuzz targets; its ctest runs their corpora and nothing else.
  if(VORN_FUZZ OR NOT registered)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY VORN_REGISTERED_TESTS ${T_NAME})
  if(VORN_SANITIZE AND T_SCRIPT_HEAP)
    target_sources(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/sanitize/no_leak_check.cpp)
  endif()
  # The discovered tests take one label through PROPERTIES (a list there would be read as the next property's
  # name and value); a second label is set by a script ctest reads after the discovered tests.
  list(GET T_LABELS 0 first_label)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    PROPERTIES LABELS ${first_label} TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "VORN_BUILD_DIR=${CMAKE_BINARY_DIR}")
  list(LENGTH T_LABELS label_count)
  if(label_count GREATER 1)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
    file(WRITE ${script} "set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()
