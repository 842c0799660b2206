# Precompiled headers. Four sets, each made once by a target of its own and reused by every target of its
# kind, so the standard, fmt, nlohmann, Qt and GoogleTest headers are read once per build rather than once
# per source file:
#   vorn-pch-core          engine side: the standard library, fmt, nlohmann (cmake/pch/core.hpp)
#   vorn-pch-widgets       window side: those and the common Qt Widgets headers (cmake/pch/widgets.hpp)
#   vorn-pch-*-test        either, with GoogleTest and GoogleMock, for test programs
# A target belongs to the window side when it links vorn-qt, directly or through a library:
# the engine side never sees a Qt Widgets header. Every source is compiled with -fPIC and the sets carry the
# definitions of the libraries they read, so GCC accepts a set in each target (-Winvalid-pch says when not).
set(VORN_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

function(_vorn_pch_set name)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
  add_library(${name} OBJECT ${VORN_PCH_DIR}/pch.cpp)
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
endfunction()

function(vorn_precompiled_sets)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  set(core_libs fmt::fmt nlohmann_json::nlohmann_json Threads::Threads)
  set(test_libs GTest::gtest GTest::gmock)
  _vorn_pch_set(vorn-pch-core HEADERS ${VORN_PCH_DIR}/core.hpp LIBS ${core_libs})
  _vorn_pch_set(vorn-pch-core-test HEADERS ${VORN_PCH_DIR}/core.hpp ${VORN_PCH_DIR}/test.hpp
                LIBS ${core_libs} ${test_libs})
  _vorn_pch_set(vorn-pch-widgets HEADERS ${VORN_PCH_DIR}/widgets.hpp LIBS ${core_libs} Qt6::Widgets)
  _vorn_pch_set(vorn-pch-widgets-test HEADERS ${VORN_PCH_DIR}/widgets.hpp ${VORN_PCH_DIR}/test.hpp
                LIBS ${core_libs} Qt6::Widgets ${test_libs})
endfunction()

# Sets `widgets` and `test` in the caller: whether `target` reaches Qt Widgets and GoogleTest through its
# link libraries. `seen` carries the targets already walked.
function(_vorn_pch_walk target)
  get_property(seen GLOBAL PROPERTY _VORN_PCH_SEEN)
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _VORN_PCH_SEEN ${target})
  if(target STREQUAL "vorn-qt")
    set_property(GLOBAL PROPERTY _VORN_PCH_WIDGETS TRUE)
  endif()
  if(target MATCHES "^GTest::")
    set_property(GLOBAL PROPERTY _VORN_PCH_TEST TRUE)
  endif()
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    return()
  endif()
  set(links "")
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(NOT link MATCHES "^\\$<")
      _vorn_pch_walk(${link})
    endif()
  endforeach()
endfunction()

function(_vorn_pch_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _vorn_pch_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every compiled target of the project the set of its kind. GCC only: clang (the fuzz build) refuses
# a precompiled header whose definitions differ rather than reading the headers again.
function(vorn_precompile_all)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  _vorn_pch_targets_in(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$" OR
       target MATCHES "^vorn-pch-")
      continue()
    endif()
    set_property(GLOBAL PROPERTY _VORN_PCH_SEEN "")
    set_property(GLOBAL PROPERTY _VORN_PCH_WIDGETS FALSE)
    set_property(GLOBAL PROPERTY _VORN_PCH_TEST FALSE)
    _vorn_pch_walk(${target})
    get_property(widgets GLOBAL PROPERTY _VORN_PCH_WIDGETS)
    get_property(test GLOBAL PROPERTY _VORN_PCH_TEST)
    # A benchmark that reaches GoogleTest through the test support keeps its optimisation and line tables,
    # so it takes the set of its side built the same way.
    if(target MATCHES "^vorn-bench-")
      set(test FALSE)
    endif()
    set(set vorn-pch-core)
    if(widgets)
      set(set vorn-pch-widgets)
    endif()
    if(test)
      string(APPEND set -test)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${set})
    if(test)
      vorn_test_code_options(${target})
    endif()
  endforeach()
  vorn_test_code_options(vorn-pch-core-test)
  vorn_test_code_options(vorn-pch-widgets-test)
endfunction()

# Test code (whatever reaches GoogleTest, benchmarks aside) is two thirds of a cold build. It is compiled
# unoptimised and without debug information, a third and a seventh less of its compile time: the libraries
# it drives, where a test's time goes, keep their optimisation and their line tables, and a test program's
# own frames still have their names. A set and the targets that reuse it must agree on the level.
function(vorn_test_code_options target)
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    target_compile_options(${target} PRIVATE -O0 -g0)
  endif()
endfunction()
