/*
 * Converts lengths between twips, hundredths of a millimetre, centimetres and points, with each
 * result clamped by one shared helper, and reads plain signed integers.
 */
#include "vorn-doc/props/units.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace vorn_doc::props {

namespace {

template <class T>
T saturate(double value) {
    // Not a number fails both comparisons below, and casting it to an integer is undefined, so it
    // is settled first.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    // The 64-bit maximum becomes 2^63 as a double, so equality must saturate too.
    if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

}  // namespace

std::int32_t twips_to_hmm(std::int32_t twips) {
    // 1 twip gives 163 / 72 = 2, while -1 gives -91 / 72 = -1.
    const std::int64_t hmm = (std::int64_t{twips} * 127 + 36) / 72;
    return saturate<std::int32_t>(static_cast<double>(hmm));
}

// 2500 gives 180063 / 127 = 1417.8, so 1417.
std::int64_t hmm_to_twips(double hmm) { return saturate<std::int64_t>(std::floor((hmm * 72 + 63) / 127)); }

std::int32_t cm_to_twips(double cm) { return saturate<std::int32_t>(std::round(cm * 1440 / 2.54)); }

std::int32_t points_to_twips(double points) { return saturate<std::int32_t>(std::round(points * 20)); }

bool parse_i32(std::string_view text, std::int32_t& out) {
    // from_chars takes a "-" but no "+"; a "+" may not be followed by another sign.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return false;
    }
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // For "1.5", out already holds 1 when the end check returns false.
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace vorn_doc::props
