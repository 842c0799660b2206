#pragma once
// The graphics probe run once at start-up, before the UI starts, and the test whether there is a display to
// start it on.
#include <optional>
#include <string>

namespace vorn_platform::graphics {

// On Linux the backend is left to the UI layer; the probe only says so in the log.
void probe_graphics();

// Why the UI cannot start here, or none: the X11 and Wayland platforms need the display that the session
// names (`DISPLAY`, `WAYLAND_DISPLAY`), and without one the UI library aborts the process. A platform chosen
// through `QT_QPA_PLATFORM` that needs no display (offscreen, vnc) is left to the UI library.
std::optional<std::string> missing_display();

}  // namespace vorn_platform::graphics
