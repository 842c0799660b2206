#pragma once
// Painting of the kit's bordered boxes: a rounded rectangle whose corners may each be square, filled with a
// background and framed by a border that may leave out its left side (buttons edge to edge in a strip).
#include <QPainter>
#include <QPainterPath>

#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::buttons {

struct Corners {
    bool top_left = true, top_right = true, bottom_right = true, bottom_left = true;
};

// The rounded outline of `r` with `radius` on the corners that are set (held to half the shorter side).
QPainterPath rounded(const QRectF& r, qreal radius, Corners corners = {});

struct BoxLook {
    theme::Hsla background;
    theme::Hsla border;
    qreal radius = 0;
    Corners corners;
    qreal border_width = 1;
    bool left_border = true;
};

// Fills the background inside the outline, then the border ring (both may be translucent).
void paint_box(QPainter& p, const QRectF& r, const BoxLook& look);

}  // namespace vorn_widgets::buttons
