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

target_sources(vorn-lok-unit-test PRIVATE handshake_test.cpp client/client_test.cpp)
target_sources(vorn-lok-engine-test PRIVATE client/client_engine_test.cpp)
target_compile_definitions(vorn-lok-unit-test PRIVATE VORN_LOK_WORKER_BUILT="${vorn_lok_worker_built}")
target_compile_definitions(vorn-lok-engine-test PRIVATE VORN_LOK_WORKER_BUILT="${vorn_lok_worker_built}")
