/*
 * Logs a note in place of a graphics probe, and decides from environment variables whether the UI
 * has a display to start on.
 */
#include "vorn-platform/graphics.hpp"

#include <string_view>

#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_platform::graphics {

void probe_graphics() {
    logging::info("vorn_platform::graphics", "graphics: the backend is not probed on this OS");
}

std::optional<std::string> missing_display() {
    auto named = [](std::string_view name) {
        auto value = env::env_string(name);
        // A variable that is set but empty names no display.
        return value && !value->empty();
    };
    const std::string platform = env::env_string("QT_QPA_PLATFORM").value_or("");
    // The platform may come with options ("xcb:..."), or as a list of fallbacks ("wayland;xcb").
    const bool x11 = platform.empty() || platform.find("xcb") != std::string::npos;
    // With no platform chosen, both kinds stay possible, and either display is enough. For
    // "wayland;xcb" with only DISPLAY set, the x11 half answers and no reason is returned.
    const bool wayland = platform.empty() || platform.find("wayland") != std::string::npos;
    if (!x11 && !wayland) return std::nullopt;
    if ((x11 && named("DISPLAY")) || (wayland && named("WAYLAND_DISPLAY"))) return std::nullopt;
    return std::string(
        "no display is set: start it inside a desktop session, where DISPLAY or WAYLAND_DISPLAY names the "
        "screen");
}

}  // namespace vorn_platform::graphics
