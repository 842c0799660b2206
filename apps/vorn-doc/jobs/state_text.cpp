/*
 * Parses short engine texts strictly: a text that does not fit gives none, never a partial result.
 * split_at_comma takes three fields through next_field, which shortens the text as it goes, and
 * then converts the numbers with whole_number.
 */
#include "vorn-doc/jobs/state_text.hpp"

#include <algorithm>
#include <charconv>

namespace vorn_doc::jobs {

namespace {

std::optional<std::int32_t> whole_number(std::string_view field) {
    std::string_view digits = field;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    // Checked after one sign is removed, so "+-5" is refused here; otherwise dropping the "+"
    // below would leave a valid "-5".
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // from_chars takes a "-" but not a "+".
    if (field.front() == '+') field.remove_prefix(1);
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // Digits alone can still overflow: 2147483648 sets an error and gives none.
    if (ec != std::errc{} || end != field.data() + field.size()) return std::nullopt;
    return value;
}

// The next comma-separated field, or none past the end of the text.
std::optional<std::string_view> next_field(std::string_view& rest, bool& done) {
    if (done) return std::nullopt;
    const auto comma = rest.find(',');
    std::string_view field = rest.substr(0, comma);
    if (comma == std::string_view::npos) {
        // The last field has no comma to cut at, so the flag stops it from being returned again.
        // An empty text still yields one empty field.
        done = true;
    } else {
        rest.remove_prefix(comma + 1);
    }
    return field;
}

}  // namespace

std::optional<FlagPair> split_at_comma(std::string_view text) {
    bool done = false;
    auto flag = next_field(text, done);
    auto first = next_field(text, done);
    auto second = next_field(text, done);
    if (!flag || !first || !second) return std::nullopt;
    if (*flag != "true" && *flag != "false") return std::nullopt;
    auto a = whole_number(*first);
    auto b = whole_number(*second);
    if (!a || !b) return std::nullopt;
    return FlagPair{*flag == "true", *a, *b};
}

std::optional<std::pair<std::string_view, std::string_view>> split_at_size_separator(std::string_view text) {
    constexpr std::string_view kSeparator = " x ";
    const auto at = text.find(kSeparator);
    if (at == std::string_view::npos) return std::nullopt;
    // Both halves point into the caller's text and must not outlive it.
    return std::pair{text.substr(0, at), text.substr(at + kSeparator.size())};
}

}  // namespace vorn_doc::jobs
