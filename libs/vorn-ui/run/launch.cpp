/*
 * Turns raw start-up inputs into values the run sequence can act on. Arguments pass first through
 * the option filter, then through the path builder, and the first failure ends the whole list. The
 * functions share no state; the working folder and the environment are read here, while the path
 * and stall rules work on their parameters alone.
 */
#include "vorn-ui/run/launch.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_ui::run {

vorn::Result<std::filesystem::path> absolute_path(std::string_view path, std::string_view cwd) {
    if (path.empty()) return vorn::fail(vorn::ErrorKind::InvalidInput, "cannot make an empty path absolute");
    // An absolute path never looks at `cwd`, which may then be empty.
    std::string joined = path.front() == '/' ? std::string(path) : std::string(cwd) + "/" + std::string(path);
    std::string out;
    std::size_t i = 0;
    while (i < joined.size()) {
        std::size_t end = joined.find('/', i);
        if (end == std::string::npos) end = joined.size();
        std::string_view part(joined.data() + i, end - i);
        // With cwd "/home/u", "./a//b" is joined as "/home/u/./a//b"; the empty parts and the "."
        // fall out here, leaving "/home/u/a/b". A ".." stays, since dropping its parent could name
        // another file when that parent is a link.
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        i = end + 1;
    }
    // Nothing is left for "/" or for "." in the root folder. Testing this first also keeps "/"
    // from gaining a second slash.
    if (out.empty())
        out = "/";
    else if (path.back() == '/')
        out += '/';
    return std::filesystem::path(out);
}

namespace {

// The UI library's own options ("-platform xcb", "-style=fusion"), which it takes out of the arguments
// when the application is made: how many arguments the one at `arg` spans, 0 for a file.
int ui_option_span(std::string_view arg, bool has_next) {
    static constexpr std::string_view kWithValue[] = {
        "platform",        "platformpluginpath", "platformtheme", "plugin",
        "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
        "style",           "stylesheet",         "display"};
    static constexpr std::string_view kFlags[] = {"reverse", "widgetcount"};
    // A lone "-" counts as a file.
    if (arg.size() < 2 || arg.front() != '-') return 0;
    std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
    std::string_view key = name.substr(0, name.find('='));
    // "-style=fusion" holds its value and spans 1; "-platform xcb" spans 2, or 1 when nothing
    // follows.
    for (std::string_view option : kWithValue)
        if (key == option) return name.size() > key.size() || !has_next ? 1 : 2;
    for (std::string_view flag : kFlags)
        if (name == flag) return 1;
    return 0;
}

}  // namespace

vorn::Result<std::vector<std::filesystem::path>> launch_arguments(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    std::optional<std::string> cwd;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (int span = ui_option_span(arg, i + 1 < argc); span > 0) {
            // The loop's own increment adds the last step: a span of 2 at index 1 continues at 3.
            i += span - 1;
            continue;
        }
        // The folder is read once, at the first relative argument, so a start with absolute paths
        // alone works even where the folder is unreadable.
        if (!arg.empty() && arg.front() != '/' && !cwd) {
            std::string buffer(PATH_MAX, '\0');
            if (!::getcwd(buffer.data(), buffer.size())) return vorn::fail(vorn::Error::from_errno(errno));
            cwd = std::string(buffer.c_str());
        }
        auto absolute = absolute_path(arg, cwd.value_or(""));
        if (!absolute) return vorn::fail(absolute.error());
        files.push_back(std::move(*absolute));
    }
    return files;
}

SmokeMode smoke_mode_of(const std::optional<std::string>& value) {
    if (!value) return SmokeMode::None;
    if (*value == "1") return SmokeMode::Smoke;
    if (*value == "hold") return SmokeMode::Hold;
    vorn_platform::logging::warn("vorn_ui::run", "run: VORN_SMOKE={} is not 1 or hold, ignored", *value);
    return SmokeMode::None;
}

SmokeMode smoke_mode() { return smoke_mode_of(vorn_platform::env::env_string("VORN_SMOKE")); }

WindowOptions main_window_options(vorn::AppKind kind, QSize size, QRect screen) {
    WindowOptions o;
    o.bounds = QRect(QPoint(0, 0), size);
    // The size is never cut to fit: 1100x720 on a 1920x1080 area at the origin starts at (410,
    // 180).
    o.bounds.moveCenter(screen.center());
    o.title = QString::fromUtf8(vorn::display_name(kind));
    o.app_id = QString::fromUtf8(vorn::folder_name(kind));
    return o;
}

std::optional<std::int64_t> stall_report(std::chrono::nanoseconds elapsed) {
    // A timer's lateness excludes the tick it was meant to wait: 150 ms elapsed is 130 ms late and
    // reported, 120 ms is exactly 100 and is not.
    const auto late = elapsed > kStallTick ? elapsed - kStallTick : std::chrono::nanoseconds(0);
    if (late <= kStallReport) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(late).count();
}

}  // namespace vorn_ui::run
