/*
 * Turns the state of a LokView into the PaintPlan for one frame. prepaint() drives the rest: it
 * stores the viewport, clamps the scroll, and only then derives the visible area and the tiles,
 * since both read the scroll from the ViewPlace. The tiles visited become the cache's visible
 * list, which decides what is drawn, requested and evicted. Overlays are converted last through
 * the same ViewPlace, with a held handle or border shown at its dragged position.
 */
#include "vorn-lok/view/prepaint.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "vorn-lok/view/border_drag.hpp"
#include "vorn-lok/view/handles.hpp"
#include "vorn-lok/view/place.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::view {

namespace {

// Twips come in as 64 bits because tile positions are multiplied out in that width. A tile of 3840
// twips gives 256 pixels at zoom 1 and 384 at zoom 1.5.
float to_pixels(std::int64_t twips, float zoom) { return static_cast<float>(twips) * zoom / kTwipsPerPixel; }

// Finds the held border in the layout stored with the drag, not in the view's current table, and
// draws its span at the dragged position. Without a drag or a matching border there is no guide.
std::optional<ViewRect> guide_of(const LokView& view, const ViewPlace& place) {
    if (!view.border_drag) return std::nullopt;
    const BorderDrag& drag = *view.border_drag;
    bool middle = drag.kind == BorderKind::ColumnMiddle || drag.kind == BorderKind::RowMiddle;
    for (const TableBorder& b : table_borders(drag.layout)) {
        // Middle borders share a kind and need the index to tell them apart; for an outer edge the
        // kind is enough.
        if (b.kind != drag.kind || (middle && b.index != drag.index)) continue;
        if (is_column_border(b.kind)) {
            ViewPoint a = place.window_point_of(drag.current, b.span_start);
            ViewPoint z = place.window_point_of(drag.current, b.span_end);
            return ViewRect{a.x, a.y, 1, z.y - a.y};
        }
        ViewPoint a = place.window_point_of(b.span_start, drag.current);
        ViewPoint z = place.window_point_of(b.span_end, drag.current);
        return ViewRect{a.x, a.y, z.x - a.x, 1};
    }
    return std::nullopt;
}

}  // namespace

TileVisit visit_tiles(const ViewPlace& place) {
    const ViewGeometry& g = place.geometry;
    auto [ew, eh] = place.scroll_extent();
    auto [vw, vh] = place.visible_size();
    TileVisit visit;
    float left = g.centring_x + place.viewport.x;
    float top = g.centring_y + place.viewport.y;
    visit.clip = {left, top, to_pixels(vw, g.zoom), to_pixels(vh, g.zoom)};
    // After the clamp the scroll is never negative; the area's far edge may pass the extent.
    std::int64_t c0 = std::max(0, g.scroll_x) / kTileTwips;
    // The sum is taken in 64 bits, as scroll plus size may pass the 32-bit range near the end of a
    // long document. The last column is inclusive: 15000 visible twips from scroll 0 give columns
    // 0 to 3.
    std::int64_t c1 = (std::int64_t{std::max(0, g.scroll_x)} + std::max(0, vw)) / kTileTwips;
    std::int64_t r0 = std::max(0, g.scroll_y) / kTileTwips;
    std::int64_t r1 = (std::int64_t{std::max(0, g.scroll_y)} + std::max(0, vh)) / kTileTwips;
    float side = to_pixels(kTileTwips, g.zoom);
    for (std::int64_t c = c0; c <= c1; ++c) {
        // A tile that starts at the extent has nothing to show. With a width of 7680, column 2
        // starts right there and is left out; with an extent of 0 the loop ends at once.
        if (c * kTileTwips >= ew) break;
        for (std::int64_t r = r0; r <= r1; ++r) {
            if (r * kTileTwips >= eh) break;
            // The scroll is subtracted while both values are still integers, so a tile far down a
            // long document does not lose precision in the float conversion.
            ViewRect bounds{to_pixels(c * kTileTwips - g.scroll_x, g.zoom) + left,
                            to_pixels(r * kTileTwips - g.scroll_y, g.zoom) + top, side, side};
            visit.spots.push_back({{static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r)}, bounds});
        }
    }
    return visit;
}

bool near_visible(TileKey key, const std::vector<TileKey>& visible, const ViewPlace& place) {
    // With nothing visible no cached tile is worth keeping, and the minmax results below would
    // point at the end of an empty vector.
    if (visible.empty()) return false;
    auto [vw, vh] = place.visible_size();
    // A view of 15000 × 10500 twips gives a reach of 4 columns and 3 rows.
    std::int64_t column_reach = std::max(0, vw) / kTileTwips + 1;
    std::int64_t row_reach = std::max(0, vh) / kTileTwips + 1;
    auto [cmin, cmax] = std::minmax_element(visible.begin(), visible.end(),
                                            [](TileKey a, TileKey b) { return a.column < b.column; });
    auto [rmin, rmax] = std::minmax_element(visible.begin(), visible.end(),
                                            [](TileKey a, TileKey b) { return a.row < b.row; });
    // The comparison is made in signed 64 bits because tile keys are unsigned: column 0 minus a
    // reach of 4 would otherwise wrap round to a huge number.
    std::int64_t c = key.column;
    std::int64_t r = key.row;
    return c >= std::int64_t{cmin->column} - column_reach && c <= std::int64_t{cmax->column} + column_reach &&
           r >= std::int64_t{rmin->row} - row_reach && r <= std::int64_t{rmax->row} + row_reach;
}

input::ViewArea view_area_of(const ViewPlace& place) {
    auto [vw, vh] = place.visible_size();
    // The tile's edge in device pixels depends on zoom and display scale together: zoom 1 at scale
    // 2 gives 512. It is capped below so that the cast to a signed value cannot overflow.
    auto pixels = tile_pixels(place.geometry.zoom, place.geometry.scale_factor);
    return {place.geometry.scroll_x,
            place.geometry.scroll_y,
            vw,
            vh,
            static_cast<std::int32_t>(std::min<std::uint32_t>(pixels, 2147483647u)),
            kTileTwips};
}

client::TwipRect dragged_graphic(const client::TwipRect& graphic, std::size_t handle, std::int32_t x,
                                 std::int32_t y) {
    // The edges are held in 64 bits so that position plus size cannot overflow.
    std::int64_t left = graphic.x;
    std::int64_t top = graphic.y;
    std::int64_t right = std::int64_t{graphic.x} + graphic.width;
    std::int64_t bottom = std::int64_t{graphic.y} + graphic.height;
    // Handles 0, 3 and 5 are on the left side, 2, 4 and 7 on the right. The middle handles 1 and 6
    // leave both sides alone, and an index above 7 changes no edge.
    if (handle == 0 || handle == 3 || handle == 5) left = x;
    if (handle == 2 || handle == 4 || handle == 7) right = x;
    if (handle <= 2) top = y;
    if (handle >= 5 && handle <= 7) bottom = y;
    auto narrow = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
    // An edge dragged past its opposite swaps places with it. With a left edge at 1000 and the
    // right one dragged to 500, the result starts at 500 and is 500 wide.
    return {narrow(std::min(left, right)), narrow(std::min(top, bottom)), narrow(std::llabs(right - left)),
            narrow(std::llabs(bottom - top))};
}

PaintPlan prepaint(LokView& view, ViewRect bounds) {
    namespace logging = vorn_platform::logging;
    view.viewport = bounds;
    view.geometry.origin_x = bounds.x;
    view.geometry.origin_y = bounds.y;
    ViewPlace place = place_of(view);
    // Must come before the visible area and the tiles are worked out, or they would describe a
    // scroll position outside the document.
    place.clamp_scroll();
    view.geometry.centring_x = place.margin_x_at(view.geometry.zoom);
    view.geometry.centring_y = 0;
    view.geometry.current_part = view.part;

    PaintPlan plan;
    auto [ew, eh] = place.scroll_extent();
    // Until page rectangles are known, the whole scroll extent stands in as a single page.
    if (view.pages.empty()) {
        ViewPoint a = place.window_point_of(0, 0);
        ViewPoint b = place.window_point_of(ew, eh);
        plan.pages.push_back({a.x, a.y, b.x - a.x, b.y - a.y});
    }
    for (const client::TwipRect& page : view.pages) plan.pages.push_back(place.window_rect_of(page));

    input::ViewArea area = view_area_of(place);
    // Comparing first keeps frames with an unchanged area from queuing input. A new area also
    // forgets the failed tiles, so they can be requested again.
    if (view.view_area != area) {
        view.view_area = area;
        view.cache.failed.clear();
        view.push_input(area);
    }

    TileVisit visit = visit_tiles(place);
    view.cache.visible.clear();
    view.cache.visible_area = client::TwipRect{area.x, area.y, area.width, area.height};
    std::vector<TileKey> wanted;
    for (const TileSpot& spot : visit.spots) {
        view.cache.visible.push_back(spot.key);
        auto entry = view.cache.tiles.find(spot.key);
        if (entry == view.cache.tiles.end()) {
            wanted.push_back(spot.key);
            continue;
        }
        const TileEntry& tile = entry->second;
        // A stale tile is still drawn while its replacement is on the way, which avoids a blank
        // spot. The image is shared with the plan, but patched_from is a bare pointer that keeps
        // nothing alive.
        plan.tiles.push_back({tile.image, spot.bounds, visit.clip, tile.patched_from.get(), tile.patched});
        if (entry->second.stale) wanted.push_back(spot.key);
    }

    // Keys are gathered first so that the map is not changed while the loop walks it. Visible
    // tiles lie within their own bounds and are never among them.
    std::vector<TileKey> far;
    for (const auto& [key, entry] : view.cache.tiles) {
        if (!near_visible(key, view.cache.visible, place)) far.push_back(key);
    }
    for (TileKey key : far) view.evict_tile(key);
    if (!far.empty()) logging::debug("vorn_lok::view", "lok: dropped {} far tiles", far.size());

    view.request_tiles(wanted);

    if (view.cursor && view.cursor_visible) plan.cursor = place.window_rect_of(*view.cursor);
    if (view.graphic_selection) {
        // Works on a copy: the drag shows a preview, while the stored selection stays as it is.
        client::TwipRect g = *view.graphic_selection;
        if (view.handle_drag) {
            g = dragged_graphic(g, view.handle_drag->index, view.handle_drag->current.x,
                                view.handle_drag->current.y);
        }
        std::array<TwipPoint, 8> points = handle_points(g);
        std::array<std::pair<std::int32_t, std::int32_t>, 8> pairs;
        for (std::size_t i = 0; i < points.size(); ++i) pairs[i] = {points[i].x, points[i].y};
        plan.handles = handle_squares(view.geometry, pairs, view.geometry.handle_size / 2);
        plan.graphic_frame = place.window_rect_of(g);
    }
    for (const client::TwipRect& r : view.selection_rects)
        plan.selection_rects.push_back(place.window_rect_of(r));
    if (view.shown.cell_cursor) plan.cell_cursor = place.window_rect_of(*view.shown.cell_cursor);
    // The boxes come one at a time until the source returns an empty value.
    auto marks = reference_mark_boxes(view.geometry, view.shown.reference_marks);
    while (auto mark = marks.next()) plan.reference_marks.push_back(*mark);
    plan.guide = guide_of(view, place);
    return plan;
}

}  // namespace vorn_lok::view
