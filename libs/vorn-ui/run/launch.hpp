#pragma once
// The start-up's pure parts: launch arguments made absolute, the smoke mode, the main window's options and
// the stall watchdog's report rule.
#include <QRect>
#include <QSize>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"

namespace vorn_ui::run {

// `path` made absolute against `cwd` without touching the file system: "." components and repeated
// separators dropped; "..", a trailing separator, links and the bytes kept. An empty path fails with
// "cannot make an empty path absolute".
vorn::Result<std::filesystem::path> absolute_path(std::string_view path, std::string_view cwd);
// Every argument after the program's name but the UI library's own options ("-platform xcb",
// "-style=fusion"), made absolute against the working folder, in order; the first failure (an empty
// argument, an unreadable working folder) is returned.
vorn::Result<std::vector<std::filesystem::path>> launch_arguments(int argc, char** argv);

enum class SmokeMode : std::uint8_t { None = 0, Smoke = 1, Hold = 2 };
// "1" smoke, "hold" hold (exactly); unset none; another value none with the warning
// "run: VORN_SMOKE={} is not 1 or hold, ignored".
SmokeMode smoke_mode_of(const std::optional<std::string>& value);
SmokeMode smoke_mode();

struct WindowOptions {
    QRect bounds;  // logical pixels, centred on the primary display
    QSize minimum{640, 420};
    QString title;
    QString app_id;
    bool focus_on_open = true;
};
// The options of an app window of `size`, centred on `screen` (the primary display's available area).
WindowOptions main_window_options(vorn::AppKind kind, QSize size, QRect screen);

inline constexpr std::chrono::milliseconds kStallTick{20};
inline constexpr std::chrono::milliseconds kStallReport{100};
// A watchdog tick that resumed `elapsed` after it started: how late it was in whole milliseconds when that is
// more than 100 ms, else none.
std::optional<std::int64_t> stall_report(std::chrono::nanoseconds elapsed);

}  // namespace vorn_ui::run
