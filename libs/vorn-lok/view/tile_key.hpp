#pragma once
// The squares the view shows the document in: 3840 twips a side, 256 pixels at zoom 1 and scale 1.
#include <cstdint>
#include <functional>

namespace vorn_lok::view {

inline constexpr std::int32_t kTileTwips = 3840;

struct TileKey {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    bool operator==(const TileKey&) const = default;
};

struct TileKeyHash {
    std::size_t operator()(const TileKey& k) const noexcept {
        return std::hash<std::uint64_t>()((std::uint64_t(k.column) << 32) | k.row);
    }
};

// The side of a tile image in device pixels: scale × 3840 × zoom ÷ 15 to the nearest whole number (halves
// away from zero), at least 1, saturated to 32 bits.
std::uint32_t tile_pixels(float zoom, float scale);

}  // namespace vorn_lok::view
