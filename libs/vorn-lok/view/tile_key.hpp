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

// A rectangle of a tile's pixels (or of a paint's): columns x0 to x1 and rows y0 to y1, the far ends left
// out.
struct TilePart {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t x1 = 0;
    std::uint32_t y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    std::uint64_t area() const { return empty() ? 0 : std::uint64_t(x1 - x0) * (y1 - y0); }
    bool covers(const TilePart& p) const {
        return p.empty() || (x0 <= p.x0 && y0 <= p.y0 && p.x1 <= x1 && p.y1 <= y1);
    }
    bool operator==(const TilePart&) const = default;
};

// The side of a tile image in device pixels: scale × 3840 × zoom ÷ 15 to the nearest whole number (halves
// away from zero), at least 1, saturated to 32 bits.
std::uint32_t tile_pixels(float zoom, float scale);

}  // namespace vorn_lok::view
