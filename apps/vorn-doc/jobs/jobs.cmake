# Engine jobs under the worker lock, the wait for queued input and the state-text readers.
target_sources(vorn-doc-app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pdf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_jobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/queued_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_text.cpp)
list(APPEND vorn_doc_unit_tests ${CMAKE_CURRENT_LIST_DIR}/jobs_test.cpp)
