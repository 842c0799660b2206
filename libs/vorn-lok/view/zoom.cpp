/*
 * Changes the zoom of a document view while one document point stays where it is on screen. A zoom
 * step picks the next rung of the ladder and, as its fixed point, the cursor if it is in view,
 * else the centre. zoom_about then finds the document point under that spot at the old zoom and
 * solves for the scroll that puts it back there at the new one. The view drops its tiles only when
 * the zoom really moved, but announces and repaints in either case, since the scroll may have been
 * clamped.
 */
#include "vorn-lok/view/zoom.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vorn-lok/view/place.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::view {

namespace {


}  // namespace

float zoom_rung(float zoom, bool up) {
    if (up) {
        // The tolerance skips a rung the zoom practically stands on: from 0.9995 the bound is
        // 1.0005, so the step goes to 1.25 and not to 1.
        float b = zoom + 0.001f;
        for (float rung : kZoomLadder) {
            if (rung > b) return rung;
        }
        return kMaxZoom;
    }
    float b = zoom - 0.001f;
    float found = kMinZoom;
    // The ladder ascends, so the last match is the nearest rung below; a zoom under the lowest
    // rung keeps kMinZoom.
    for (float rung : kZoomLadder) {
        if (rung < b) found = rung;
    }
    return found;
}

bool zoom_about(ViewPlace& place, std::optional<ViewPoint> anchor, float zoom,
                std::span<const client::TwipRect> pages) {
    ViewGeometry& g = place.geometry;
    ViewPoint p = anchor ? ViewPoint{anchor->x - place.viewport.x, anchor->y - place.viewport.y}
                         : ViewPoint{place.viewport.width / 2, place.viewport.height / 2};
    // The argument order matters for NaN: std::max returns its first argument when the comparison
    // is false, so NaN becomes kMinZoom.
    float z = std::min(kMaxZoom, std::max(kMinZoom, zoom));
    // Every document starts at the top: the vertical margin is 0 at any zoom.
    std::int64_t ax = std::int64_t{pixels_to_twips(p.x - place.margin_x_at(g.zoom), g.zoom)} + g.scroll_x;
    // Both document coordinates must be taken before g.zoom changes. With p.y 300, zoom 1 and
    // scroll 30000 this is 34500; at zoom 2 the same 300 pixels are 2250 twips, so the new scroll
    // is 32250. The sums are 64-bit so that they cannot overflow before saturate32.
    std::int64_t ay = std::int64_t{pixels_to_twips(p.y, g.zoom)} + g.scroll_y;
    bool changed = std::abs(z - g.zoom) > 0.0001f;
    if (changed) g.zoom = z;
    g.centring_x = place.margin_x_at(g.zoom);
    g.scroll_x = saturate32(ax - pixels_to_twips(p.x - g.centring_x, g.zoom));
    g.scroll_y = saturate32(ay - pixels_to_twips(p.y, g.zoom));
    if (!anchor && !pages.empty()) g.scroll_x = std::min(g.scroll_x, pages.front().x);
    place.clamp_scroll();
    return changed;
}

void LokView::set_zoom(std::optional<ViewPoint> anchor, float zoom) {
    ViewPlace place = place_of(*this);
    if (zoom_about(place, anchor, zoom, pages)) drop_all_tiles();
    vorn_platform::logging::debug("vorn_lok::view", "lok: zoom {:.0f}%", geometry.zoom * 100);
    Q_EMIT view_zoomed();
    Q_EMIT repaint_requested();
}

void LokView::zoom_step(bool up) { set_zoom(steady_point(), zoom_rung(geometry.zoom, up)); }

std::optional<ViewPoint> LokView::steady_point() const {
    // A point scrolled off to the left or above sticks to the view's edge when converted, and
    // would pass the test below as inside. It has to be ruled out in twips first.
    if (!cursor || cursor->x < geometry.scroll_x || cursor->y < geometry.scroll_y) return std::nullopt;
    const ViewRect r = window_rect_of(*cursor);
    const bool inside = r.x >= viewport.x && r.x <= viewport.x + viewport.width && r.y >= viewport.y &&
                        r.y + r.height <= viewport.y + viewport.height;
    if (!inside) return std::nullopt;
    return ViewPoint{r.x, r.y};
}

}  // namespace vorn_lok::view
