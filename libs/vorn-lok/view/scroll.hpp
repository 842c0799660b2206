#pragma once
// Where a document point (twips) of a view lands in the window (logical pixels) and back, the centring of
// a document narrower than the view, and the scroll rules. 15 twips make one pixel at zoom 1. Pure: a
// `ViewPlace` works on the view's `ViewGeometry` (zoom, scale, scroll, margin, origin) with the viewport
// and the document size beside it; `LokView`'s geometry operations are built on it.
#include <cstdint>
#include <optional>
#include <utility>

#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/view/geometry.hpp"

namespace vorn_lok::view {

inline constexpr float kTwipsPerPixel = 15;

// A 64-bit value clamped to the 32-bit range.
std::int32_t saturate32(std::int64_t v);
// A value to the nearest whole number (halves away from zero), saturated to 32 bits; not-a-number is 0.
std::int32_t round_saturated(float value);
// Window pixels at `zoom` as twips, rounded and saturated: every pixel-to-twip conversion of the view.
std::int32_t pixels_to_twips(float pixels, float zoom);

struct ViewPlace {
    ViewGeometry& geometry;
    ViewRect viewport;           // the view element in the window; its origin is the geometry's
    std::int32_t doc_width = 0;  // twips
    std::int32_t doc_height = 0;
    bool spreadsheet = false;  // never centred

    // The document size, at least 0.
    std::pair<std::int32_t, std::int32_t> scroll_extent() const;
    // The viewport in twips at the current zoom.
    std::pair<std::int32_t, std::int32_t> visible_size() const;
    // The horizontal centring margin in pixels at `zoom`; every document starts at the top.
    float margin_x_at(float zoom) const;
    // Each scroll coordinate within 0 and the extent less the visible size.
    void clamp_scroll();

    ViewPoint window_point_of(std::int32_t x, std::int32_t y) const { return geometry.grid_to_view(x, y); }
    // Cut at the view's top and left edges where scrolled off; collapsed there when wholly off.
    ViewRect window_rect_of(const client::TwipRect& rect) const { return geometry.page_geometry(rect); }
    std::pair<std::int32_t, std::int32_t> view_point_at(ViewPoint point) const;
    // The text cursor's window rectangle, at least one twip wide; none without a cursor.
    std::optional<ViewRect> menu_anchor(const std::optional<client::TwipRect>& cursor) const;
    // Scrolls the least distance that shows the rectangle (an axis with a negative start stays), then
    // clamps.
    void scroll_into_view(const client::TwipRect& rect);
};

}  // namespace vorn_lok::view
