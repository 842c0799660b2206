#include "vorn-doc/review/comment_time.hpp"

#include <time.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace vorn_doc::review {
namespace {

using std::chrono::system_clock;

vorn::Error unreadable(const char* why) { return vorn::Error{vorn::ErrorKind::InvalidData, why}; }

// Reads the text left to right; the first problem decides the sentence.
class Scan {
  public:
    explicit Scan(std::string_view text) : text_(text) {}

    // Exactly `width` digits, or at least `width` when `more` is set.
    vorn::Result<std::int64_t> digits(std::size_t width, bool more = false) {
        std::int64_t value = 0;
        std::size_t n = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && (more || n < width)) {
            // Longer than any year a clock can hold.
            if (value > std::numeric_limits<std::int64_t>::max() / 10 - 9)
                return vorn::fail(unreadable("input is out of range"));
            value = value * 10 + (text_[at_++] - '0');
            ++n;
        }
        if (n < width)
            return vorn::fail(at_ == text_.size() ? unreadable("premature end of input")
                                                  : unreadable("input contains invalid characters"));
        return value;
    }
    vorn::Status literal(char c) {
        if (at_ == text_.size()) return vorn::fail(unreadable("premature end of input"));
        if (text_[at_] != c) return vorn::fail(unreadable("input contains invalid characters"));
        ++at_;
        return {};
    }
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    bool done() const { return at_ == text_.size(); }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

struct Civil {
    std::chrono::sys_days day;  // the date, as if it were UTC
    std::int64_t seconds = 0;   // into the day
    std::int64_t nanoseconds = 0;
};

vorn::Result<Civil> parse(std::string_view text) {
    Scan scan(text);
    const bool negative = scan.take('-');
    if (!negative) scan.take('+');
    auto year = scan.digits(4, true);
    if (!year) return vorn::fail(year.error());
    std::int64_t fields[5] = {};
    const char separators[5] = {'-', '-', 'T', ':', ':'};
    for (int i = 0; i < 5; ++i) {
        if (auto sep = scan.literal(separators[i]); !sep) return vorn::fail(sep.error());
        auto field = scan.digits(2);
        if (!field) return vorn::fail(field.error());
        fields[i] = *field;
    }
    std::int64_t nanoseconds = 0;
    // ISO 8601 takes a comma or a point before the fraction; the engine writes new comments with a comma.
    if (scan.take('.') || scan.take(',')) {
        auto start = scan.digits(1);
        if (!start) return vorn::fail(start.error());
        // The digits read so far are the first; digits past nanoseconds are dropped.
        nanoseconds = *start * 100000000;
        for (std::int64_t scale = 10000000; !scan.done(); scale /= 10) {
            auto digit = scan.digits(1);
            if (!digit) return vorn::fail(unreadable("trailing input"));
            nanoseconds += *digit * scale;
        }
    }
    if (!scan.done()) return vorn::fail(unreadable("trailing input"));
    const std::int64_t y = negative ? -*year : *year;
    const auto [month, day, hour, minute, second] = fields;
    // The calendar's own range of years.
    if (y < -32767 || y > 32767 || hour > 23 || minute > 59 || second > 59)
        return vorn::fail(unreadable("input is out of range"));
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(y)),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) return vorn::fail(unreadable("input is out of range"));
    return Civil{std::chrono::sys_days(date), hour * 3600 + minute * 60 + second, nanoseconds};
}

// The local zone's offset from UTC at the instant, in seconds east.
std::optional<std::int64_t> offset_at(std::int64_t instant) {
    const time_t t = static_cast<time_t>(instant);
    struct tm local {};
    if (!::localtime_r(&t, &local)) return std::nullopt;
    return local.tm_gmtoff;
}

}  // namespace

vorn::Result<system_clock::time_point> comment_instant(std::string_view text) {
    auto civil = parse(text);
    if (!civil) return vorn::fail(civil.error());
    const std::int64_t as_utc = civil->day.time_since_epoch().count() * 86400 + civil->seconds;
    // The offsets a day before and after bracket at most one change: the earlier one wins where the
    // local time is ambiguous or skipped, the later one where only it gives this local time.
    const auto before = offset_at(as_utc - 86400);
    const auto after = offset_at(as_utc + 86400);
    if (!before || !after) return vorn::fail(unreadable("the time is outside the range of instants"));
    std::int64_t offset = *before;
    if (offset_at(as_utc - *before) != *before && offset_at(as_utc - *after) == *after) offset = *after;
    const std::int64_t seconds = as_utc - offset;
    // The clock counts nanoseconds in 64 bits: about 292 years either side of 1970.
    using namespace std::chrono;
    constexpr std::int64_t limit =
        duration_cast<std::chrono::seconds>(system_clock::duration::max()).count() - 1;
    if (seconds < -limit || seconds > limit)
        return vorn::fail(unreadable("the time is outside the range of instants"));
    return system_clock::time_point(
        duration_cast<system_clock::duration>(std::chrono::seconds(seconds)) +
        duration_cast<system_clock::duration>(std::chrono::nanoseconds(civil->nanoseconds)));
}

}  // namespace vorn_doc::review
