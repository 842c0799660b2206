/*
 * Maps log levels to their names and back through one table, so both directions agree.
 */
#include "vorn-base/log_level.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace vorn {

std::string_view level_name(LogLevel level) {
    // Indexed by the level's number; levels begin at 1, so slot 0 is empty.
    static constexpr std::string_view names[] = {"", "error", "warn", "info", "debug", "trace"};
    return names[static_cast<int>(level)];
}

std::optional<LogLevel> parse_level(std::string_view text) {
    std::string lower(text);
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (LogLevel l : {LogLevel::Error, LogLevel::Warn, LogLevel::Info, LogLevel::Debug, LogLevel::Trace})
        if (lower == level_name(l)) return l;
    return std::nullopt;
}

}  // namespace vorn
