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
  ${CMAKE_CURRENT_LIST_DIR}/worker/resumable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/serve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/spelling_hold.cpp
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
  ${CMAKE_CURRENT_LIST_DIR}/worker/reads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/typed_edits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/load_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/idle_hold.cpp)
target_compile_definitions(vorn-lok-worker-lib PUBLIC LOK_USE_UNSTABLE_API)
target_link_libraries(vorn-lok-worker-lib PUBLIC vorn-lok-core vorn-logging ${CMAKE_DL_LIBS} Threads::Threads)
# QtGui decodes pasted images only; the worker never starts a QGuiApplication.
target_link_libraries(vorn-lok-worker-lib PRIVATE Qt6::Gui)
target_compile_definitions(vorn-lok-worker-lib PRIVATE QT_NO_KEYWORDS)

add_executable(vorn-lok-worker ${CMAKE_CURRENT_LIST_DIR}/bin/vorn-lok-worker/main.cpp)
target_link_libraries(vorn-lok-worker PRIVATE vorn-lok-worker-lib)
# Exported symbols let the fatal handler's native stack name the worker's own functions.
set_target_properties(vorn-lok-worker PROPERTIES ENABLE_EXPORTS ON)

target_sources(vorn-lok-unit-test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/worker/worker_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/ops_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/load_url_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/languages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/delimited_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/reads_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/load_dialog_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/resumable_test.cpp)
target_link_libraries(vorn-lok-unit-test PRIVATE vorn-lok-worker-lib Qt6::Gui)

# The request handlers against the installed engine: one worker per test process.
target_sources(vorn-lok-engine-test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/worker/worker_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/named_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/output_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/delimited_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker/reads_engine_test.cpp)
target_link_libraries(vorn-lok-engine-test PRIVATE Qt6::Gui)
target_compile_definitions(vorn-lok-engine-test PRIVATE
  VORN_LOK_WORKER_TESTDATA="${CMAKE_CURRENT_LIST_DIR}/worker/testdata")
