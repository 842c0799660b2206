/*
 * Converts document and grid twips to window points under the current zoom, scroll and frozen
 * corner. With a sheet's runs held, a rectangle's corners are first moved to grid twips at the
 * tiles' own scale, then each axis is scrolled, zoomed and offset; without runs the first step is
 * skipped.
 */
#include "vorn-lok/view/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn_lok::view {

namespace {

constexpr float kTileTwips = 3840;
constexpr float kTwipsPerPixel = 15;

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// One axis of a window point: below the frozen edge a position stays put, beyond it it scrolls but never
// back over the edge.
float to_view(std::int64_t position, std::int64_t scroll, std::int64_t frozen, float zoom, float centring,
              float origin) {
    // With frozen 1000 and scroll 500, 800 stays 800, 1200 is held at 1000 and 2000 becomes 1500.
    std::int64_t v = position < frozen ? position : std::max(position - scroll, frozen);
    return static_cast<float>(v) * zoom / kTwipsPerPixel + centring + origin;
}

}  // namespace

double ViewGeometry::grid_zoom() const {
    // Rounds to whole tile pixels, so the result can differ slightly from the plain zoom: at zoom
    // 1.1 and scale 1, 281.6 becomes 282.
    float t = std::round(kTileTwips * zoom / kTwipsPerPixel * scale_factor);
    std::uint32_t pixels;
    // Written as a negation so that NaN also ends up as 1; casting it, or a value of 2^32 or more,
    // would be undefined.
    if (!(t >= 1)) {
        pixels = 1;
    } else if (t >= 4294967296.0f) {
        pixels = std::numeric_limits<std::uint32_t>::max();
    } else {
        pixels = static_cast<std::uint32_t>(t);
    }
    return pixels / 3840.0;
}

ViewPoint ViewGeometry::grid_to_view(std::int32_t x, std::int32_t y) const {
    std::int32_t fx = frozen_x;
    std::int32_t fy = frozen_y;
    if (runs) {
        // The frozen edge is kept in document twips but the point is in grid twips, so the edge is
        // converted before they are compared.
        double g = grid_zoom();
        fx = sheet::to_grid_twips(runs->columns, fx, g);
        fy = sheet::to_grid_twips(runs->rows, fy, g);
    }
    return {to_view(x, scroll_x, fx, zoom, centring_x, origin_x),
            to_view(y, scroll_y, fy, zoom, centring_y, origin_y)};
}

ViewRect ViewGeometry::page_geometry(const TwipRect& rect) const {
    std::int32_t x0 = rect.x;
    std::int32_t y0 = rect.y;
    std::int32_t x1 = wrapping_add(rect.x, rect.width);
    std::int32_t y1 = wrapping_add(rect.y, rect.height);
    if (runs) {
        double g = grid_zoom();
        x0 = sheet::to_grid_twips(runs->columns, x0, g);
        x1 = sheet::to_grid_twips(runs->columns, x1, g);
        y0 = sheet::to_grid_twips(runs->rows, y0, g);
        y1 = sheet::to_grid_twips(runs->rows, y1, g);
    }
    ViewPoint a = grid_to_view(x0, y0);
    ViewPoint b = grid_to_view(x1, y1);
    // The size comes from the converted corners, so a rectangle across the frozen edge loses the
    // part scrolled under it.
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

}  // namespace vorn_lok::view
