# Finding and starting the worker, the version handshake with its render check, and the request client.
target_sources(vorn-lok-core PRIVATE client/client.cpp client/spawn.cpp handshake.cpp)
# The engine build the handshake pins, and the build-tree fallbacks of the worker search: the worker this
# build makes (the engine folder's fallback is VORN_LOK_DIR_DEFAULT).
set(vorn_lok_worker_built "$<$<TARGET_EXISTS:vorn-lok-worker>:$<TARGET_FILE:vorn-lok-worker>>")
target_compile_definitions(vorn-lok-core PRIVATE
  VORN_LOK_PRODUCT_VERSION="${VORN_LOK_PRODUCT_VERSION}" VORN_LOK_WORKER_BUILT="${vorn_lok_worker_built}")

# A scripted stand-in for the worker, for the failures the real engine cannot be made to show.
add_executable(vorn-lok-fake-worker client/fake_worker.cpp)
target_link_libraries(vorn-lok-fake-worker PRIVATE vorn-ipc)
target_compile_definitions(vorn-lok-fake-worker PRIVATE
  VORN_LOK_PRODUCT_VERSION="${VORN_LOK_PRODUCT_VERSION}" VORN_LOK_BUILD_ID="${VORN_LOK_BUILD_ID}")

vorn_test(NAME vorn-lok-handshake-test SOURCES handshake_test.cpp LIBS vorn-lok-core LABELS unit)
vorn_test(NAME vorn-lok-client-test SOURCES client/client_test.cpp LIBS vorn-lok-core vorn-test-support LABELS unit)
target_compile_definitions(vorn-lok-client-test PRIVATE VORN_FAKE_WORKER="$<TARGET_FILE:vorn-lok-fake-worker>"
  VORN_LOK_WORKER_BUILT="${vorn_lok_worker_built}")
add_dependencies(vorn-lok-client-test vorn-lok-fake-worker)
vorn_test(NAME vorn-lok-client-engine-test SOURCES client/client_engine_test.cpp LIBS vorn-lok-core vorn-test-support
          LABELS engine TIMEOUT 300)
target_compile_definitions(vorn-lok-client-engine-test PRIVATE VORN_LOK_WORKER_BUILT="${vorn_lok_worker_built}")

# The tests start the built worker; it is made by a later fragment.
function(vorn_lok_client_needs_worker)
  if(TARGET vorn-lok-worker)
    add_dependencies(vorn-lok-client-test vorn-lok-worker)
    add_dependencies(vorn-lok-client-engine-test vorn-lok-worker)
  endif()
endfunction()
cmake_language(DEFER CALL vorn_lok_client_needs_worker)
