# Unity builds: each target's sources are compiled in batches of CMAKE_UNITY_BUILD_BATCH_SIZE. The sources
# below define a file-scope name that another source of their target defines too (a `kTarget`, a `th()`
# helper, a test's `Shown` fixture), so they are compiled on their own, outside the batches. A source that
# joins a target and meets such a name in its batch goes on this list, or gets a name of its own.
include(${CMAKE_CURRENT_LIST_DIR}/unity_alone.cmake)

function(vorn_unity_alone_all)
  _vorn_pch_targets_in(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      if(IS_ABSOLUTE "${source}")
        set(absolute "${source}")
      else()
        set(absolute "${dir}/${source}")
      endif()
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} "${absolute}")
      if(relative IN_LIST VORN_UNITY_ALONE)
        set_source_files_properties("${absolute}" TARGET_DIRECTORY ${target}
                                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
