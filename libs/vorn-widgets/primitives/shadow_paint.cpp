/*
 * Draws each shadow as concentric rounded rectangles of equal faint alpha, which overlap towards
 * the box and so darken inwards. The painter's state is restored at the end.
 */
#include "vorn-widgets/primitives/shadow_paint.hpp"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vorn_widgets::primitives {

void paint_shadows(QPainter& p, const QRectF& box, qreal radius, std::span<const theme::BoxShadow> shadows) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const auto& s : shadows) {
        const QRectF base = box.translated(s.offset).adjusted(-s.spread, -s.spread, s.spread, s.spread);
        // One ring per 2 px of blur: a blur of 16 gives 8 rings growing 8, 7 … 1 px. A blur of 0
        // still gets one ring, at full alpha.
        const int steps = std::max(1, static_cast<int>(std::ceil(s.blur / 2)));
        QColor c = s.color.qcolor();
        const qreal total = c.alphaF();
        // Rings from the outside in; their alphas add up to the shadow's alpha at the box edge.
        for (int i = steps; i >= 1; --i) {
            const qreal grow = s.blur * i / steps / 2;
            c.setAlphaF(total / steps);
            p.setBrush(c);
            QPainterPath path;
            path.addRoundedRect(base.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
            p.drawPath(path);
        }
    }
    p.restore();
}

}  // namespace vorn_widgets::primitives
