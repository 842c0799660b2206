#pragma once
// Sheet run geometry: the engine paints every row and column a whole number of pixels at the current zoom,
// so painted cell edges drift from document twips times the zoom. These conversions move between logical
// twips (the engine's cell, cursor and selection coordinates) and grid twips (twips that, times the zoom,
// give the painted pixel position).
#include <cstdint>
#include <span>

namespace vorn_lok::sheet {

// Rows or columns up to `last` (inclusive, after the previous run's last) that are `size` twips each.
struct SizeRun {
    std::int32_t last = 0;
    std::int32_t size = 0;
    bool operator==(const SizeRun&) const = default;
};

// Runs are expected in strictly ascending `last` order; a run whose `last` does not rise above the previous
// run's covers no items and is passed over. `zoom` is pixels per twip, above 0.
std::int32_t to_grid_twips(std::span<const SizeRun> runs, std::int32_t logical, double zoom);
std::int32_t from_grid_twips(std::span<const SizeRun> runs, std::int32_t grid, double zoom);

}  // namespace vorn_lok::sheet
