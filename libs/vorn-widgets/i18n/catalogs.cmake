# The suite's text catalogs, kept as data in assets/i18n (one file per locale) and compiled in as tables.
set(vorn_catalog_files ${PROJECT_SOURCE_DIR}/assets/i18n/en-US.json ${PROJECT_SOURCE_DIR}/assets/i18n/zh-CN.json)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/catalogs.cpp
  COMMAND ${CMAKE_COMMAND} -DOUT=${CMAKE_CURRENT_BINARY_DIR}/catalogs.cpp
          "-DCATALOGS=en-US=${PROJECT_SOURCE_DIR}/assets/i18n/en-US.json\;zh-CN=${PROJECT_SOURCE_DIR}/assets/i18n/zh-CN.json"
          -P ${CMAKE_CURRENT_LIST_DIR}/generate_catalogs.cmake
  DEPENDS ${vorn_catalog_files} ${CMAKE_CURRENT_LIST_DIR}/generate_catalogs.cmake
  COMMENT "Compiling the text catalogs")
target_sources(vorn-widgets PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/catalogs.cpp)
