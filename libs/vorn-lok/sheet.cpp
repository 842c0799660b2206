/*
 * Converts positions along one axis between logical and grid twips: it finds the item that holds
 * the position, then interpolates between that item's edges. Both directions share the same walk
 * over the runs and the same whole-pixel item sizes, so they agree on where items start. Positions
 * below 0 are scaled by the first item that has a size, and positions past the last item keep
 * their distance from the end.
 */
#include "vorn-lok/sheet.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn_lok::sheet {

namespace {

using Wide = __int128;  // products of twips and pixel spans can pass 64 bits on absurd inputs

constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

// Results outside the 32-bit range become its maximum, on both sides.
std::int32_t narrow(Wide v) {
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(v);
}

// A float truncated toward zero into 64 bits, saturating; not-a-number gives 0.
std::int64_t saturate64(double v) {
    // Tested first, because both range checks are false for not-a-number and the cast would then
    // be undefined.
    if (std::isnan(v)) return 0;
    // This is 2 to the 63rd, one above kI64Max, which a double cannot hold exactly. Its negative
    // still fits 64 bits, hence >= here and < below.
    if (v >= 9223372036854775808.0) return kI64Max;
    if (v < -9223372036854775808.0) return kI64Min;
    return static_cast<std::int64_t>(v);
}

// An item's painted size: 255 twips at zoom 0.1 are 25.5 and give 25. A size other than 0 that
// truncates to no pixels takes one, so 1 twip at 0.01 gives 1.
std::int64_t pixels(std::int32_t size, double zoom) {
    if (size == 0) return 0;
    double v = std::trunc(static_cast<double>(size) * zoom);
    std::int64_t px;
    if (std::isnan(v)) {
        px = 0;
    } else if (v > std::numeric_limits<std::int32_t>::max()) {
        px = std::numeric_limits<std::int32_t>::max();
    } else if (v < std::numeric_limits<std::int32_t>::min()) {
        px = std::numeric_limits<std::int32_t>::min();
    } else {
        px = static_cast<std::int64_t>(v);
    }
    return px == 0 ? 1 : px;
}

// One run as the items it covers: indices first .. first + count - 1.
struct Span {
    std::int64_t first;
    std::int64_t count;
    std::int32_t size;
};

// Calls f(span) for every run in order, skipping runs that cover no items; f returns false to stop.
template <class F>
void walk(std::span<const SizeRun> runs, F&& f) {
    // The first index not yet covered: runs with last 1, 4 and 6 become the items 0-1, 2-4 and
    // 5-6.
    std::int64_t next = 0;
    for (const SizeRun& run : runs) {
        // Widened before the 1 is added, since a last of 2147483647 would overflow 32 bits.
        std::int64_t count = static_cast<std::int64_t>(run.last) + 1 - next;
        if (count <= 0) continue;
        if (!f(Span{next, count, run.size})) return;
        next = static_cast<std::int64_t>(run.last) + 1;
    }
}

std::int64_t item_count(std::span<const SizeRun> runs) {
    std::int64_t n = 0;
    walk(runs, [&](const Span& s) {
        n = s.first + s.count;
        return true;
    });
    return n;
}

// The sum over items 0 .. n-1 of value(size).
template <class V>
Wide sum_to(std::span<const SizeRun> runs, std::int64_t n, V&& value) {
    Wide total = 0;
    walk(runs, [&](const Span& s) {
        if (s.first >= n) return false;
        // The run holding item n counts only up to it: for n = 3, ten rows of 255 add 3 * 255 =
        // 765.
        std::int64_t k = std::min(s.count, n - s.first);
        total += Wide(k) * value(s.size);
        return true;
    });
    return total;
}

Wide logical_start(std::span<const SizeRun> runs, std::int64_t n) {
    return sum_to(runs, n, [](std::int32_t size) { return std::int64_t(size); });
}

// P(n) / zoom rounded half away from zero, saturating to 64 bits.
std::int64_t grid_start(std::span<const SizeRun> runs, std::int64_t n, double zoom) {
    // Pixels are summed before the single division, so rounding does not pile up: at zoom 0.1,
    // three rows of 25 pixels put the fourth at 75 / 0.1 = 750.
    Wide p = sum_to(runs, n, [zoom](std::int32_t size) { return pixels(size, zoom); });
    return saturate64(std::round(static_cast<double>(p) / zoom));
}

// Gives 0 when n lies past the items.
std::int32_t size_of(std::span<const SizeRun> runs, std::int64_t n) {
    std::int32_t size = 0;
    walk(runs, [&](const Span& s) {
        if (n < s.first + s.count) {
            size = s.size;
            return false;
        }
        return true;
    });
    return size;
}

}  // namespace

std::int32_t to_grid_twips(std::span<const SizeRun> runs, std::int32_t logical, double zoom) {
    if (runs.empty()) return logical;
    const std::int64_t n_items = item_count(runs);
    const std::int32_t total = narrow(logical_start(runs, n_items));
    // With ten 255-twip rows at zoom 0.1, 3000 lies 450 past the end at 2550 and gives 2500 + 450
    // = 2950.
    auto beyond = [&] { return narrow(Wide(grid_start(runs, n_items, zoom)) + (Wide(logical) - total)); };
    if (logical >= total) return beyond();

    // Clamped only for the search; the last step uses the negative position itself, so -30 gives
    // -30 * 250 / 255 = -29.
    const std::int64_t at = std::max<std::int64_t>(logical, 0);
    std::int64_t item = -1;
    Wide start = 0;
    walk(runs, [&](const Span& s) {
        Wide end = start + Wide(s.count) * s.size;
        // A position on an edge belongs to the next item that has a size, so hidden items are
        // passed over.
        if (s.size > 0 && end > at) {
            item = s.first + static_cast<std::int64_t>((at - start) / s.size);
            return false;
        }
        start = end;
        return true;
    });
    // Only sizes of 0 or less before the position: nothing holds it, so it lies past the items.
    if (item < 0) return beyond();

    const std::int32_t item_start = narrow(logical_start(runs, item));
    const std::int64_t g0 = grid_start(runs, item, zoom);
    const std::int64_t g1 = grid_start(runs, item + 1, zoom);
    // The divisor is above 0, since only a run with a positive size is chosen above.
    return narrow(Wide(g0) + (Wide(logical) - item_start) * (Wide(g1) - g0) / size_of(runs, item));
}

std::int32_t from_grid_twips(std::span<const SizeRun> runs, std::int32_t grid, double zoom) {
    if (runs.empty()) return grid;
    // The search runs in pixels: at zoom 0.1, grid 125 is pixel 12, in row 0 of 25 pixels, and the
    // last line gives 125 * 255 / 250 = 127.
    const std::int64_t d = saturate64(std::trunc(static_cast<double>(std::max(grid, 0)) * zoom));

    std::int64_t item = -1;
    Wide start = 0;
    walk(runs, [&](const Span& s) {
        std::int64_t px = pixels(s.size, zoom);
        Wide end = start + Wide(s.count) * px;
        if (px > 0 && end > d) {
            item = s.first + static_cast<std::int64_t>((d - start) / px);
            return false;
        }
        start = end;
        return true;
    });
    if (item < 0) {
        const std::int64_t n_items = item_count(runs);
        return narrow(Wide(narrow(logical_start(runs, n_items))) + grid - grid_start(runs, n_items, zoom));
    }
    const std::int64_t g0 = grid_start(runs, item, zoom);
    Wide span = Wide(grid_start(runs, item + 1, zoom)) - g0;
    // Rounded edges can coincide: with 1-twip items at zoom 1.5, items 1 and 2 both start at grid
    // 1. The floor of 1 prevents a division by zero.
    if (span < 1) span = 1;
    return narrow(Wide(narrow(logical_start(runs, item))) + (Wide(grid) - g0) * size_of(runs, item) / span);
}

}  // namespace vorn_lok::sheet
