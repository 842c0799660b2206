#pragma once
// The process-wide leveled logger of both programs. One logger per target (the module path of the code that
// logs); the filter comes from VORN_LOG ("info" when unset) with prefix matching per target. Records are one
// line each: "[<utc time> <LEVEL> <target>] <message>", the layout the worker log relay reads back.
#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"
#include "vorn-base/log_level.hpp"

namespace vorn_platform::logging {

using Level = vorn::LogLevel;
using vorn::level_name;
using vorn::parse_level;

// The VORN_LOG syntax: comma-separated directives, each "level", "target" (all levels) or "target=level";
// "off" silences. The most specific (longest) matching target prefix wins; "vorn_lok=debug" covers
// "vorn_lok::view::lane".
class Filter {
  public:
    static Filter parse(std::string_view spec);
    // The most verbose level enabled for the target; 0 when the target is off.
    int max_level(std::string_view target) const;
    bool enabled(Level level, std::string_view target) const {
        return static_cast<int>(level) <= max_level(target);
    }

  private:
    struct Directive {
        std::string target;  // empty: the default
        int level;
    };
    std::vector<Directive> directives_;
    int default_level_ = static_cast<int>(Level::Error);
};

bool enabled(Level level, std::string_view target);
void emit(Level level, std::string_view target, std::string_view message);

// A finished message through the filter: the sink the window process gives the worker log relay.
inline void log_line(Level level, std::string_view target, std::string_view message) {
    if (enabled(level, target)) emit(level, target, message);
}

template <class... A>
void log(Level level, std::string_view target, fmt::format_string<A...> f, A&&... a) {
    if (enabled(level, target)) emit(level, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void error(std::string_view target, fmt::format_string<A...> f, A&&... a) {
    log(Level::Error, target, f, std::forward<A>(a)...);
}
template <class... A>
void warn(std::string_view target, fmt::format_string<A...> f, A&&... a) {
    log(Level::Warn, target, f, std::forward<A>(a)...);
}
template <class... A>
void info(std::string_view target, fmt::format_string<A...> f, A&&... a) {
    log(Level::Info, target, f, std::forward<A>(a)...);
}
template <class... A>
void debug(std::string_view target, fmt::format_string<A...> f, A&&... a) {
    log(Level::Debug, target, f, std::forward<A>(a)...);
}
template <class... A>
void trace(std::string_view target, fmt::format_string<A...> f, A&&... a) {
    log(Level::Trace, target, f, std::forward<A>(a)...);
}

// The window process's start: trims and opens `vorn.log` in the app folder, installs the logger writing each
// record to the file and then to stderr, records the path and logs "{App} 0.1.8 started".
vorn::Status init_logger(vorn::AppKind app, const std::filesystem::path& app_folder);
// The recorded log path; none before init_logger succeeded.
std::optional<std::filesystem::path> log_file_path();

// The worker's start: records go to stderr only, filter from VORN_LOG.
vorn::Status init_stderr_logger();

// Called by init_logger after the logger is installed (the fatal report installs its panic hook here).
void set_after_init_hook(std::function<void(vorn::AppKind)> hook);

namespace capture_log {
struct Record {
    Level level;
    std::string target;
    std::string message;
};
// Replaces whatever logger is installed by one that keeps records in memory (and still honours the filter).
// The captured records of this process so far, oldest first.
void capture(std::string_view filter_spec = "trace");
std::vector<Record> records();
void clear();
}  // namespace capture_log

}  // namespace vorn_platform::logging
