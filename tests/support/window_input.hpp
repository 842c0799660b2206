#pragma once
// Driving the real program's window on the private X server: xdotool commands, points given inside the
// 1100 × 720 window that opens centred on a 1280 × 800 screen (waits: wait.hpp).
#include <cstdlib>
#include <string>

namespace vorn_test_support {

inline constexpr const char* kWindowScreen = "1280x800x24";
inline constexpr int kWindowX = 90, kWindowY = 40;

inline int xdotool(const std::string& args) { return std::system(("xdotool " + args).c_str()); }

// The screen point of (x, y) inside the window, as xdotool takes it.
inline std::string at(int x, int y) {
    return std::to_string(kWindowX + x) + " " + std::to_string(kWindowY + y);
}

}  // namespace vorn_test_support
