#pragma once
// A comment's time as the engine writes it, an ISO 8601 date and time without a zone
// ("2024-03-04T05:06:07", optionally with a fraction of a second after a point or a comma), read as local
// time.
#include <chrono>
#include <string_view>

#include "vorn-base/error.hpp"

namespace vorn_doc::review {

// The instant of the civil time in the system's time zone (UTC when none is set). A time that a clock
// change makes occur twice, or not at all, takes the offset in force before the change. Failures are
// invalid data with the reason as their sentence ("input is out of range" for 2024-02-30).
vorn::Result<std::chrono::system_clock::time_point> comment_instant(std::string_view text);

}  // namespace vorn_doc::review
