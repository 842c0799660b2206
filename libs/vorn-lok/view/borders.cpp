/*
 * Measures, for each handle on one axis, the smaller gap to the entries just before and after it
 * in the list. A leading position, when given, takes place 0 of the sequence, so handle i sits at
 * i + k0 and the leading position gets no span itself. Nothing is sorted, so handles out of order
 * can give a negative gap.
 */
#include "vorn-lok/view/borders.hpp"

#include <algorithm>
#include <limits>

namespace vorn_lok::view::borders {

namespace {

// Subtracts as unsigned because signed overflow is undefined; INT32_MIN minus 1 wraps to
// 2147483647.
std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

std::vector<BorderSpan> border_spans(std::span<const BorderHandle> handles,
                                     std::optional<std::int32_t> leading, std::int32_t extent_start,
                                     std::int32_t extent_end) {
    std::vector<BorderSpan> spans;
    spans.reserve(handles.size());
    const std::size_t k0 = leading ? 1 : 0;
    const std::size_t length = handles.size() + k0;
    // The position sequence: the leading position, then the handles'.
    auto at = [&](std::size_t k) { return k < k0 ? *leading : handles[k - k0].position; };
    for (std::size_t i = 0; i < handles.size(); ++i) {
        std::size_t k = i + k0;
        std::optional<std::int32_t> before;
        std::optional<std::int32_t> after;
        if (k > 0) before = wrapping_sub(at(k), at(k - 1));
        if (k + 1 < length) after = wrapping_sub(at(k + 1), at(k));
        std::int32_t span = std::numeric_limits<std::int32_t>::max();
        // With leading 0 and handles at 100 and 250, the first gets min(100, 150) = 100 and the
        // last, with no neighbour after it, 150.
        if (before && after) {
            span = std::min(*before, *after);
        } else if (before || after) {
            span = before ? *before : *after;
        }
        spans.push_back({handles[i].id, handles[i].position, extent_start, extent_end, span});
    }
    return spans;
}

}  // namespace vorn_lok::view::borders
