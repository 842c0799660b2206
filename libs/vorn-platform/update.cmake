# The release check and download. The release server and the repository owner in the forge's API path are
# build settings.
set(VORN_RELEASE_SERVER "https://git.vornoffice.org" CACHE STRING "Git forge that publishes the suite's releases")
set(VORN_RELEASE_OWNER "vorn" CACHE STRING "Owner of the suite's repository on the release server")
target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/update.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/http.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update/semver.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/update.cpp PROPERTIES COMPILE_DEFINITIONS
  "VORN_RELEASE_SERVER=\"${VORN_RELEASE_SERVER}\";VORN_RELEASE_OWNER=\"${VORN_RELEASE_OWNER}\"")
target_link_libraries(vorn-platform PUBLIC nlohmann_json::nlohmann_json)

target_sources(vorn-platform-unit-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/update/update_test.cpp)
target_compile_definitions(vorn-platform-unit-test
  PRIVATE HTTP_SERVER="${CMAKE_CURRENT_LIST_DIR}/update/http_server.py")
