# Document handles (every document request of the window side) and the document view's helpers.
target_sources(vorn-lok-core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/client/doc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/borders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/helpers.cpp)

# A scripted worker that records the requests it gets, for the replies the real engine cannot give.
add_executable(vorn-lok-doc-fake-worker ${CMAKE_CURRENT_LIST_DIR}/client/doc_fake_worker.cpp)
target_link_libraries(vorn-lok-doc-fake-worker PRIVATE vorn-ipc)
target_compile_definitions(vorn-lok-doc-fake-worker PRIVATE
  VORN_LOK_PRODUCT_VERSION="${VORN_LOK_PRODUCT_VERSION}" VORN_LOK_BUILD_ID="${VORN_LOK_BUILD_ID}")

vorn_test(NAME vorn-lok-handles-test
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/client/doc_test.cpp ${CMAKE_CURRENT_LIST_DIR}/view/view_test.cpp
          LIBS vorn-lok-core vorn-test-support LABELS unit)
target_compile_definitions(vorn-lok-handles-test PRIVATE
  VORN_DOC_FAKE_WORKER="$<TARGET_FILE:vorn-lok-doc-fake-worker>")
add_dependencies(vorn-lok-handles-test vorn-lok-doc-fake-worker)

# The handles on the real worker, which a later fragment makes.
set(vorn_lok_handles_dir ${CMAKE_CURRENT_LIST_DIR})
function(vorn_lok_handles_engine_test)
  vorn_test(NAME vorn-lok-handles-engine-test SOURCES ${vorn_lok_handles_dir}/client/doc_engine_test.cpp
            LIBS vorn-lok-core vorn-test-support LABELS engine TIMEOUT 180)
  target_compile_definitions(vorn-lok-handles-engine-test PRIVATE
    VORN_LOK_WORKER_PATH="$<TARGET_FILE:vorn-lok-worker>")
  add_dependencies(vorn-lok-handles-engine-test vorn-lok-worker)
endfunction()
cmake_language(DEFER CALL vorn_lok_handles_engine_test)

# The handles' clipboard over the system clipboard, for the programs that have a desktop application.
add_library(vorn-lok-clipboard ${CMAKE_CURRENT_LIST_DIR}/client/doc_clipboard.cpp)
target_link_libraries(vorn-lok-clipboard PUBLIC vorn-lok-core PRIVATE vorn-platform)
vorn_test(NAME vorn-lok-clipboard-test SOURCES ${CMAKE_CURRENT_LIST_DIR}/client/doc_clipboard_test.cpp
          LIBS vorn-lok-clipboard vorn-platform Qt6::Gui LABELS gui)
