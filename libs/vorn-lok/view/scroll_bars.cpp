/*
 * Adapts the document view's scroll position, kept in twips, to scroll bars that work in window
 * pixels. The bars read the viewport size, offset and limit from here, and a new offset goes back
 * through `set_offset` into the view's geometry. No position is stored here, so the bars and the
 * view share one.
 */
#include "vorn-lok/view/scroll_bars.hpp"

#include <algorithm>

#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/place.hpp"

namespace vorn_lok::view {

namespace scroll = vorn_widgets::layout::scroll;

ViewScrollBars::ViewScrollBars(LokView* view, QWidget* element)
    : QObject(element),
      view_(view),
      element_(element),
      bar_y_(new scroll::Scrollbar("scrollbar-y", this, scroll::Axis::Vertical, element)),
      bar_x_(new scroll::Scrollbar("scrollbar-x", this, scroll::Axis::Horizontal, element)) {
    place();
}

scroll::Scrollbar* ViewScrollBars::bar(scroll::Axis axis) const {
    return axis == scroll::Axis::Vertical ? bar_y_ : bar_x_;
}

void ViewScrollBars::place() {
    const int w = element_->width(), h = element_->height();
    const int t = static_cast<int>(scroll::track_thickness);
    // Each track runs the whole edge, as the viewport length its thumb is measured against.
    bar_y_->setGeometry(w - t, 0, t, h);
    bar_x_->setGeometry(0, h - t, w, t);
    bar_y_->raise();
    bar_x_->raise();
    bar_y_->update();
    bar_x_->update();
}

QSizeF ViewScrollBars::viewport_size() const { return QSizeF(element_->size()); }

QPointF ViewScrollBars::offset() const {
    // `view_` turns null once the view is destroyed; the bars then read a zero offset.
    if (!view_) return {};
    const float z = view_->geometry.zoom;
    // At zoom 2, a scroll of 300 twips gives 300 * 2 / 15 = 40 pixels, so an offset of -40.
    return {-view_->geometry.scroll_x * z / kTwipsPerPixel, -view_->geometry.scroll_y * z / kTwipsPerPixel};
}

QPointF ViewScrollBars::max_offset() const {
    if (!view_) return {};
    ViewPlace place = place_of(*view_);
    // Measured against the element's present size, the same one `viewport_size` reports, so thumb
    // and limit agree.
    place.viewport.width = static_cast<float>(element_->width());
    place.viewport.height = static_cast<float>(element_->height());
    const auto [ew, eh] = place.scroll_extent();
    const auto [vw, vh] = place.visible_size();
    const float z = view_->geometry.zoom;
    return {std::max(0, ew - vw) * z / kTwipsPerPixel, std::max(0, eh - vh) * z / kTwipsPerPixel};
}

void ViewScrollBars::set_offset(QPointF o) {
    if (!view_) return;
    const float z = view_->geometry.zoom;
    view_->geometry.scroll_x = pixels_to_twips(static_cast<float>(-o.x()), z);
    view_->geometry.scroll_y = pixels_to_twips(static_cast<float>(-o.y()), z);
    // The offset may lie past either end, so both axes are clamped before the repaint is asked
    // for.
    view_->clamp_scroll();
    Q_EMIT view_->repaint_requested();
}

}  // namespace vorn_lok::view
