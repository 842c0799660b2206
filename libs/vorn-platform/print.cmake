# Printing: page imposition into PDF, the print dialog's settings, the print job threads and the desktop
# portal's Print conversation.
target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/print/job.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print/linux/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print/linux/geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print/linux/flatten.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print/linux/sheets.cpp)

vorn_test(NAME vorn-platform-print-sheets-test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print/linux/sheets_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/print/linux/settings_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/print/linux/flatten_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/print/linux/test_pdf.cpp
  LIBS vorn-platform LABELS unit)
