# Core services: environment flags, data folders and storage, the settings-file layer, the user's names and
# the fatal start-up report.
target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/env.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user.cpp)
target_link_libraries(vorn-platform PUBLIC vorn-ipc)

vorn_test(NAME vorn-platform-core-test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/env_test.cpp ${CMAKE_CURRENT_LIST_DIR}/storage_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/user_test.cpp
  LIBS vorn-platform LABELS unit)
