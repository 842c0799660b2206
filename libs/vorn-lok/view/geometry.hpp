#pragma once
// The document view's geometry as the engine link's view helpers read it: zoom, scroll, frozen corner,
// centring and placement in the window, and a sheet's run lists. The view keeps one and converts document
// and grid twips to window points with it.
#include <cstdint>
#include <optional>
#include <vector>

#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/sheet.hpp"

namespace vorn_lok::view {

using client::TwipRect;

// A rectangle in the window's logical pixels, origin at the top-left corner.
struct ViewRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const ViewRect&) const = default;
};

struct ViewPoint {
    float x = 0;
    float y = 0;
    bool operator==(const ViewPoint&) const = default;
};

// A sheet's row heights and column widths, held together or not at all.
struct SheetRuns {
    std::vector<sheet::SizeRun> rows;
    std::vector<sheet::SizeRun> columns;
};

struct ViewGeometry {
    std::uint64_t current_part = 0;
    float zoom = 1;          // 1 at 100 %
    float scale_factor = 1;  // device pixels per logical pixel
    std::optional<SheetRuns> runs;
    std::int32_t scroll_x = 0;  // twips
    std::int32_t scroll_y = 0;
    std::int32_t frozen_x = 0;  // twips; nothing sets them after the view is made
    std::int32_t frozen_y = 0;
    float centring_x = 0;  // logical pixels, set at each prepaint
    float centring_y = 0;
    float origin_x = 0;  // the view element's top-left corner in the window, set at each prepaint
    float origin_y = 0;
    float handle_size = 6;  // logical pixels, set again at each render

    // Pixels per twip of the tiles: the tile size in pixels at this zoom and scale over 3840 twips.
    double grid_zoom() const;
    // A document rectangle (logical twips) in window pixels, through the grid when the runs are held.
    ViewRect page_geometry(const TwipRect& rect) const;
    // A point in grid twips (document twips without runs) as a window point.
    ViewPoint grid_to_view(std::int32_t x, std::int32_t y) const;
};

}  // namespace vorn_lok::view
