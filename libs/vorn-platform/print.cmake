# Printing: page imposition into PDF, the print dialog's settings, the print job threads and the desktop
# portal's Print conversation.
# Not in the fuzz build: qpdf 11.3's JSON.hh keeps a std::vector<JSON> in a class nested inside the still
# incomplete JSON, which clang refuses in C++23 (where vector's destructor is constexpr); the fuzz targets need
# none of printing.
if(VORN_FUZZ)
  return()
endif()
# qpdf 11 warns in every file that includes it unless told which PointerHolder stage the code is at.
target_compile_definitions(vorn-platform PUBLIC POINTERHOLDER_TRANSITION=4)
target_sources(vorn-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/print/job.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print/linux/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print/linux/geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print/linux/flatten.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print/linux/sheets.cpp)

target_sources(vorn-platform-unit-test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/print/linux/sheets_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print/linux/settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print/linux/flatten_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print/linux/test_pdf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print/job_test.cpp)

qt6_wrap_cpp(vorn_print_moc ${CMAKE_CURRENT_LIST_DIR}/print/linux/portal.hpp)
target_sources(vorn-platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/print/linux/portal.cpp ${vorn_print_moc})

vorn_test(NAME vorn-platform-print-portal-test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print/linux/portal_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/print/linux/test_pdf.cpp
  LIBS vorn-platform vorn-test-support LABELS dbus)
target_compile_definitions(vorn-platform-print-portal-test
  PRIVATE FAKE_PORTAL="${CMAKE_CURRENT_LIST_DIR}/print/linux/fake_portal.py")
