# The outside probe of the window benchmarks (key_to_pixel.sh): XTEST in, the screen read back through
# MIT-SHM. Plain Xlib, so it times any program's window alike.
find_package(X11 COMPONENTS Xext Xtst)
if(X11_FOUND AND X11_Xext_FOUND AND X11_Xtst_FOUND)
  add_executable(vorn-pixel-probe ${CMAKE_CURRENT_SOURCE_DIR}/pixel_probe.cpp)
  target_link_libraries(vorn-pixel-probe PRIVATE X11::X11 X11::Xext X11::Xtst)
endif()
