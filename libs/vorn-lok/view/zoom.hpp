#pragma once
// The zoom of a document view: the ladder the zoom actions step along, and a zoom about a fixed point.
#include <optional>
#include <span>

#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/view/scroll.hpp"

namespace vorn_lok::view {

inline constexpr float kMinZoom = 0.25f;
inline constexpr float kMaxZoom = 4;
inline constexpr float kZoomLadder[] = {0.25f, 0.5f, 0.67f, 0.8f, 1, 1.25f, 1.5f, 2, 3, 4};

// The next rung up (the first above zoom + 0.001, else 4) or down (the last below zoom − 0.001, else 0.25).
float zoom_rung(float zoom, bool up);

// Sets the zoom (clamped to 0.25 … 4) keeping the document point under `anchor` (a window point; the
// viewport's centre when none) in place, then clamps the scroll. About the centre, the first page's left
// edge never scrolls out to the left. True when the zoom moved by more than 0.0001: the tiles painted for
// the old zoom must go.
bool zoom_about(ViewPlace& place, std::optional<ViewPoint> anchor, float zoom,
                std::span<const client::TwipRect> pages);

}  // namespace vorn_lok::view
