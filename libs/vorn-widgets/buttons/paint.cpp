/*
 * Builds rounded outlines and paints boxes from them. paint_box fills the whole outer shape with
 * the background and then lays the border over it as a ring, the outer outline minus an inset one.
 */
#include "vorn-widgets/buttons/paint.hpp"

#include <algorithm>

namespace vorn_widgets::buttons {

QPainterPath rounded(const QRectF& r, qreal radius, Corners c) {
    // A radius of 20 on a 30 by 24 box becomes 12. A negative radius becomes 0, which the inner
    // outline needs when the border is wider than the radius.
    const qreal k = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    auto at = [&](bool on) { return on ? k : 0.0; };
    const qreal tl = at(c.top_left), tr = at(c.top_right), br = at(c.bottom_right), bl = at(c.bottom_left);
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    // Qt counts angles counter-clockwise from three o'clock, so the sweep of -90 follows the
    // clockwise outline.
    if (tr > 0) path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0) path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void paint_box(QPainter& p, const QRectF& r, const BoxLook& look) {
    const QPainterPath outer = rounded(r, look.radius, look.corners);
    p.fillPath(outer, look.background.qcolor());
    if (look.border_width <= 0 || look.border.a <= 0) return;
    const qreal w = look.border_width;
    // Without a left border the inner shape reaches the left edge, so the ring has no side there.
    const QRectF in = r.adjusted(look.left_border ? w : 0, w, -w, -w);
    p.fillPath(outer.subtracted(rounded(in, look.radius - w, look.corners)), look.border.qcolor());
}

}  // namespace vorn_widgets::buttons
