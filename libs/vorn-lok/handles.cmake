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

target_sources(vorn-lok-unit-test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/client/doc_test.cpp ${CMAKE_CURRENT_LIST_DIR}/view/view_test.cpp)
target_sources(vorn-lok-engine-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/client/doc_engine_test.cpp)

# The handles' clipboard over the system clipboard, for the programs that have a desktop application.
add_library(vorn-lok-clipboard ${CMAKE_CURRENT_LIST_DIR}/client/doc_clipboard.cpp)
target_link_libraries(vorn-lok-clipboard PUBLIC vorn-lok-core PRIVATE vorn-platform)
target_sources(vorn-lok-gui-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/client/doc_clipboard_test.cpp)
target_link_libraries(vorn-lok-gui-test PRIVATE vorn-lok-clipboard vorn-platform Qt6::Gui)
