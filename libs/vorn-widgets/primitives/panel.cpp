/*
 * Paints a rounded surface with its shadows around a body widget. The outer layout insets the body
 * by `shadow_room`, and `paintEvent` draws the surface at the body's geometry, so the shadows fall
 * into the margin, inside the widget's own clip.
 */
#include "vorn-widgets/primitives/panel.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include <array>

#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/primitives/shadow_paint.hpp"
#include "vorn-widgets/theme/shadow.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::primitives {

namespace {
constexpr std::array<theme::ShadowLayer, 2> light_shadows = {{{1, 2, 0.04f}, {6, 16, 0.08f}}};
constexpr std::array<theme::ShadowLayer, 2> dark_shadows = {{{2, 4, 0.30f}, {8, 24, 0.45f}}};
}  // namespace

// Sized for the larger dark shadow, 8 px down with a 24 px blur: it grows 24 / 2 = 12 px each way,
// so 12 at the sides, 12 - 8 = 4 above and 12 + 8 = 20 below.
QMargins Panel::shadow_room() { return {12, 4, 12, 20}; }

Panel::Panel(QWidget* parent) : QWidget(parent), body_(new QWidget(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(shadow_room());
    outer->addWidget(body_);
    setAttribute(Qt::WA_TranslucentBackground);
}

void paint_surface(QPainter& p, const QRectF& box) {
    const qreal radius = 6 * th().radius_scale;
    paint_shadows(p, box, radius, theme::shadow_layers(th().is_dark() ? dark_shadows : light_shadows, th()));
    buttons::BoxLook look;
    look.background = th().palette.overlay;
    look.border = th().palette.border;
    look.radius = radius;
    look.border_width = 1;
    buttons::paint_box(p, box, look);
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_surface(p, QRectF(body_->geometry()));
}

}  // namespace vorn_widgets::primitives
