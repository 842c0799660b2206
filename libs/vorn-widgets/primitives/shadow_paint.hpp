#pragma once
// Paints box shadows under a rounded rectangle: each shadow as a stack of widening rounded rectangles whose
// alpha falls off across its blur radius, close to a Gaussian blur at a fraction of its cost.
#include <QPainter>
#include <QRectF>

#include <span>

#include "vorn-widgets/theme/shadow.hpp"

namespace vorn_widgets::primitives {

void paint_shadows(QPainter& p, const QRectF& box, qreal radius, std::span<const theme::BoxShadow> shadows);

}  // namespace vorn_widgets::primitives
