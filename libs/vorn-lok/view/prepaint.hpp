#pragma once
// The per-frame layout of a document view: it records the viewport, keeps the scroll in bounds, centres
// the document, tells the engine when the visible area changed, works out the visible tiles, evicts far
// ones, requests missing and stale ones, and converts every overlay to window rectangles. The paint step
// draws the resulting plan without further decisions.
#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "vorn-lok/view/geometry.hpp"
#include "vorn-lok/view/helpers.hpp"
#include "vorn-lok/view/input.hpp"
#include "vorn-lok/view/scroll.hpp"
#include "vorn-lok/view/tile_key.hpp"

namespace vorn_lok::view {

class LokView;

struct TileDraw {
    std::shared_ptr<const QImage> image;
    ViewRect bounds;  // a square of 3840 × zoom ÷ 15 pixels
    ViewRect clip;    // the visible document area
    // The image a frame last showed here when this one is it with the `patched` pixels painted again.
    const QImage* patched_from = nullptr;
    TilePart patched;
};

// Everything in window pixels.
struct PaintPlan {
    std::vector<ViewRect> pages;
    std::vector<TileDraw> tiles;  // in visiting order
    std::vector<ViewRect> selection_rects;
    std::vector<std::pair<ViewRect, Hsla>> reference_marks;
    std::optional<ViewRect> graphic_frame;
    std::vector<ViewRect> handles;  // the 8 squares around a selected graphic
    std::optional<ViewRect> cursor;
    std::optional<ViewRect> cell_cursor;
    std::optional<ViewRect> guide;  // the line of a table border being dragged
};

// One tile of the visible area with where it lands.
struct TileSpot {
    TileKey key;
    ViewRect bounds;
};

// The tiles of the visible area, column by column, each column top to bottom, without those beyond the
// scroll extent; with the area's clip rectangle.
struct TileVisit {
    std::vector<TileSpot> spots;
    ViewRect clip;
};
TileVisit visit_tiles(const ViewPlace& place);

// Whether a cached tile stays: within a screen plus one tile of some visible tile. The visible tiles are a
// rectangle of keys, so it is enough to test against its bounds.
bool near_visible(TileKey key, const std::vector<TileKey>& visible, const ViewPlace& place);

// The visible area the engine is told: scroll, visible size, tile pixels and tile twips.
input::ViewArea view_area_of(const ViewPlace& place);

// The graphic rectangle with the edges a held handle moves taken to its current point, normalised.
client::TwipRect dragged_graphic(const client::TwipRect& graphic, std::size_t handle, std::int32_t x,
                                 std::int32_t y);

// Once per frame, before the paint step, with the view element's window rectangle.
PaintPlan prepaint(LokView& view, ViewRect bounds);

}  // namespace vorn_lok::view
