# The worker program: the LibreOfficeKit binding, the serve loop, the dispatcher and its handlers. The
# engine is loaded at run time; its header comes from the installed libreofficekit-dev.
add_library(vorn-lok-worker-lib
  ${CMAKE_CURRENT_LIST_DIR}/ffi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/docs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/event_hook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/load_url.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/languages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/notes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/revisions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/serve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/setup_mark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/teardown.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/named.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/clipboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/save.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/tiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/delimited.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/pushed_counts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/flat_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/outline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/reads_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/reads.cpp)
target_compile_definitions(vorn-lok-worker-lib PUBLIC LOK_USE_UNSTABLE_API)
target_link_libraries(vorn-lok-worker-lib PUBLIC vorn-lok-core vorn-logging ${CMAKE_DL_LIBS} Threads::Threads)
# QtGui decodes pasted images only; the worker never starts a QGuiApplication.
target_link_libraries(vorn-lok-worker-lib PRIVATE Qt6::Gui)
target_compile_definitions(vorn-lok-worker-lib PRIVATE QT_NO_KEYWORDS)
# The engine version the profile is marked set up for (worker/setup_mark.hpp): the one the handshake pins.
target_compile_definitions(vorn-lok-worker-lib PRIVATE VORN_LOK_PRODUCT_VERSION="${VORN_LOK_PRODUCT_VERSION}")

add_executable(vorn-lok-worker ${CMAKE_CURRENT_LIST_DIR}/bin/vorn-lok-worker/main.cpp)
target_link_libraries(vorn-lok-worker PRIVATE vorn-lok-worker-lib)
# Exported symbols let the fatal handler's native stack name the worker's own functions.
set_target_properties(vorn-lok-worker PROPERTIES ENABLE_EXPORTS ON)

vorn_test(NAME vorn-lok-worker-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker/worker_engine_test.cpp
          LIBS vorn-lok-core vorn-test-support LABELS engine TIMEOUT 180)
target_compile_definitions(vorn-lok-worker-engine-test PRIVATE
  VORN_LOK_WORKER_TESTDATA="${CMAKE_CURRENT_LIST_DIR}/worker/testdata")
add_dependencies(vorn-lok-worker-engine-test vorn-lok-worker)

vorn_test(NAME vorn-lok-worker-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker/worker_test.cpp
          LIBS vorn-lok-worker-lib LABELS unit)
target_compile_definitions(vorn-lok-worker-test PRIVATE VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
add_dependencies(vorn-lok-worker-test vorn-lok-worker)

# The request handlers against the installed engine: one worker per test binary.
vorn_test(NAME vorn-lok-worker-named-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker/named_engine_test.cpp
          LIBS vorn-lok-core vorn-test-support Qt6::Gui LABELS engine TIMEOUT 180)
add_dependencies(vorn-lok-worker-named-engine-test vorn-lok-worker)
vorn_test(NAME vorn-lok-worker-output-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker/output_engine_test.cpp
          LIBS vorn-lok-core vorn-test-support LABELS engine TIMEOUT 180)
add_dependencies(vorn-lok-worker-output-engine-test vorn-lok-worker)
vorn_test(NAME vorn-lok-worker-ops-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker/ops_test.cpp
          LIBS vorn-lok-worker-lib Qt6::Gui LABELS unit)
vorn_test(NAME vorn-lok-worker-load-url-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker/load_url_test.cpp
          LIBS vorn-lok-worker-lib LABELS unit)
vorn_test(NAME vorn-lok-worker-languages-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker/languages_test.cpp
          LIBS vorn-lok-worker-lib vorn-test-support LABELS unit)
vorn_test(NAME vorn-lok-worker-setup-mark-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker/setup_mark_test.cpp
          LIBS vorn-lok-worker-lib vorn-test-support LABELS unit)
vorn_test(NAME vorn-lok-worker-delimited-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker/delimited_test.cpp
          LIBS vorn-lok-worker-lib LABELS unit)
vorn_test(NAME vorn-lok-worker-delimited-engine-test
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker/delimited_engine_test.cpp
          LIBS vorn-lok-core vorn-test-support LABELS engine TIMEOUT 120)
add_dependencies(vorn-lok-worker-delimited-engine-test vorn-lok-worker)
vorn_test(NAME vorn-lok-worker-reads-engine-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker/reads_engine_test.cpp
          LIBS vorn-lok-core vorn-test-support LABELS engine TIMEOUT 180)
add_dependencies(vorn-lok-worker-reads-engine-test vorn-lok-worker)
vorn_test(NAME vorn-lok-worker-reads-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker/reads_test.cpp
          LIBS vorn-lok-worker-lib LABELS unit)
