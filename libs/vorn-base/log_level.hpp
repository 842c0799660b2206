#pragma once
// The log's levels and their names, shared by the logger and the worker log relay, which reads them back
// from the worker's records.
#include <optional>
#include <string_view>

namespace vorn {

enum class LogLevel : int { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// "error", "warn", "info", "debug", "trace".
std::string_view level_name(LogLevel level);
// A level name in any mix of upper and lower case.
std::optional<LogLevel> parse_level(std::string_view text);

}  // namespace vorn
