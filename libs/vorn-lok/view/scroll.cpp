/*
 * Keeps a document view's scroll inside the document and converts between window pixels and
 * document twips. ViewPlace does the arithmetic, and the LokView methods forward to it through
 * place_of, adding a repaint signal or queued mouse inputs where the view has to react. Sums are
 * made in 64 bits and float results pass through round_saturated, so extreme values end at the
 * 32-bit limits instead of wrapping.
 */
#include "vorn-lok/view/scroll.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vorn-lok/view/place.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::view {

namespace {

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

// A document smaller than the view leaves no room to scroll, so the result is 0; extent 1000 with
// 300 visible allows 0 to 700.
std::int32_t clamped(std::int32_t scroll, std::int32_t extent, std::int32_t visible) {
    if (scroll < 0) return 0;
    return saturate32(
        std::min<std::int64_t>(scroll, std::max<std::int64_t>(0, std::int64_t{extent} - visible)));
}

// The least scroll that shows [start, start + length) in `visible` twips: a range already shown, or one
// longer than the view and partly shown, keeps the scroll.
std::int32_t reveal_axis(std::int32_t scroll, std::int32_t start, std::int32_t length, std::int32_t visible) {
    // A negative start leaves this axis where it is.
    if (start < 0) return scroll;
    std::int64_t a = start;
    std::int64_t b = std::int64_t{start} + length - visible;
    // Clamps the scroll between the two edge alignments, whichever is larger. With start 250,
    // length 20 and 100 visible they are 250 and 170: scroll 0 becomes 170, 400 becomes 250, and
    // 200 stays.
    return saturate32(std::max(std::min(a, b), std::min<std::int64_t>(scroll, std::max(a, b))));
}

}  // namespace

std::int32_t saturate32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp(v, kI32Min, kI32Max)); }

std::int32_t round_saturated(float value) {
    if (std::isnan(value)) return 0;
    // 2147483520 is the largest float below 2^31; above it the value is out of range.
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    // Exactly -2^31 fits the integer, hence the strict comparison; casting anything lower would be
    // undefined.
    if (value < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::round(value));
}

std::int32_t pixels_to_twips(float pixels, float zoom) {
    return round_saturated(pixels * kTwipsPerPixel / zoom);
}

std::pair<std::int32_t, std::int32_t> ViewPlace::scroll_extent() const {
    return {std::max<std::int32_t>(0, doc_width), std::max<std::int32_t>(0, doc_height)};
}

std::pair<std::int32_t, std::int32_t> ViewPlace::visible_size() const {
    return {pixels_to_twips(viewport.width, geometry.zoom), pixels_to_twips(viewport.height, geometry.zoom)};
}

// Takes the zoom as an argument, so the margin can be worked out for a zoom other than the current
// one. An 800 pixel viewport over a 600 pixel document gives 100; a wider document gives 0.
float ViewPlace::margin_x_at(float zoom) const {
    if (spreadsheet) return 0;
    float document = static_cast<float>(scroll_extent().first) * zoom / kTwipsPerPixel;
    return std::max(0.0f, viewport.width - document) * 0.5f;
}

void ViewPlace::clamp_scroll() {
    auto [ew, eh] = scroll_extent();
    auto [vw, vh] = visible_size();
    geometry.scroll_x = clamped(geometry.scroll_x, ew, vw);
    geometry.scroll_y = clamped(geometry.scroll_y, eh, vh);
}

std::pair<std::int32_t, std::int32_t> ViewPlace::view_point_at(ViewPoint point) const {
    auto axis = [&](float p, float origin, float margin, std::int32_t scroll) {
        std::int32_t t = pixels_to_twips(p - origin - margin, geometry.zoom);
        // The scroll is added only from the document's edge onwards. A point 30 twips before it
        // stays -30 even at scroll 500, where adding would give 470, a place inside the document.
        return t >= 0 ? saturate32(std::int64_t{t} + scroll) : t;
    };
    return {axis(point.x, geometry.origin_x, geometry.centring_x, geometry.scroll_x),
            axis(point.y, geometry.origin_y, geometry.centring_y, geometry.scroll_y)};
}

std::optional<ViewRect> ViewPlace::menu_anchor(const std::optional<client::TwipRect>& cursor) const {
    if (!cursor) return std::nullopt;
    ViewRect r = window_rect_of(*cursor);
    // Widens a thin cursor to at least one twip in pixels, so a zero-width one still gives a
    // rectangle with width.
    r.width = std::max(r.width, geometry.zoom / kTwipsPerPixel);
    return r;
}

void ViewPlace::scroll_into_view(const client::TwipRect& rect) {
    auto [vw, vh] = visible_size();
    geometry.scroll_x = reveal_axis(geometry.scroll_x, rect.x, rect.width, vw);
    geometry.scroll_y = reveal_axis(geometry.scroll_y, rect.y, rect.height, vh);
    // Revealing a range near the end can scroll too far: start 990 in a 1000 extent, longer than
    // the 100 visible, gives 990, brought back to 900.
    clamp_scroll();
}

std::pair<std::int32_t, std::int32_t> LokView::scroll_extent() const {
    return place_of(*this).scroll_extent();
}

ViewPoint LokView::window_point_of(std::int32_t x, std::int32_t y) const {
    return place_of(*this).window_point_of(x, y);
}

ViewRect LokView::window_rect_of(const client::TwipRect& rect) const {
    return place_of(*this).window_rect_of(rect);
}

std::pair<std::int32_t, std::int32_t> LokView::view_point_at(ViewPoint point) const {
    return place_of(*this).view_point_at(point);
}

std::optional<ViewRect> LokView::menu_anchor() const { return place_of(*this).menu_anchor(cursor); }

void LokView::clamp_scroll() { place_of(*this).clamp_scroll(); }

void LokView::scroll_into_view(const client::TwipRect& rect) {
    place_of(*this).scroll_into_view(rect);
    Q_EMIT repaint_requested();
}

void LokView::reveal(const client::TwipRect& rect) {
    scroll_into_view(rect);
    vorn_platform::logging::info("vorn_lok::view", "lok: reveal at {},{}", rect.x, rect.y);
    // Aims at the left edge, halfway down: y 1000 with height 300 gives 1150.
    std::int32_t y = saturate32(std::int64_t{rect.y} + rect.height / 2);
    push_input(input::Mouse{0, rect.x, y, 1, 1, 0});
    push_input(input::Mouse{1, rect.x, y, 1, 1, 0});
}

}  // namespace vorn_lok::view
