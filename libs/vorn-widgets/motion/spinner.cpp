/*
 * Paints six looping figures from a phase between 0 and 1, and wraps them in a widget that derives
 * the phase from the clock. paint_spinner keeps no state, so the same phase gives the same figure
 * whatever was painted before. Spinner stores its start time, and each paint takes the time since
 * then modulo the period of its kind. tick only asks for the repaints; showEvent starts it, and it
 * stops when the widget is hidden or motion is reduced.
 */
#include "vorn-widgets/motion/spinner.hpp"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <numbers>

#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/motion/animation.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::motion {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Runs smoothly from 0 at x = 0 to 1 at x = 0.5 and back to 0 at x = 1. It repeats with period 1
// for negative x too, so figures may subtract a delay from t without wrapping it.
float wave(float x) { return (1 - std::cos(2 * pi * x)) / 2; }

void dot(QPainter& p, QPointF at, qreal r, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(QRectF(at - QPointF(r, r), QSizeF(2 * r, 2 * r)), r, r);
    p.fillPath(path, color);
}

// A polyline of at least two and at most 32 segments per turn, stroked.
void arc(QPainter& p, QPointF c, qreal radius, float start, float sweep, qreal width, const QColor& color) {
    // A full turn gives 32 segments and the ring's shortest arc, 0.2 of a turn, gives ceil(6.4) =
    // 7. The lower bound keeps a tiny sweep from dividing by zero below.
    const int n = std::max(2, static_cast<int>(std::ceil(32 * sweep / (2 * pi))));
    QPainterPath path;
    for (int i = 0; i <= n; ++i) {
        const float a = start + sweep * static_cast<float>(i) / static_cast<float>(n);
        const QPointF point = c + radius * QPointF(std::cos(a), std::sin(a));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    p.strokePath(path, QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

}  // namespace

std::chrono::milliseconds spinner_period(SpinnerKind kind) {
    // Indexed by the enum's value, so the order must follow SpinnerKind: Ring 900, Dots 1200, Bars
    // 1000, Pulse 1400, Orbit 1100, Bounce 1200 ms.
    static constexpr std::array<int, 6> periods = {900, 1200, 1000, 1400, 1100, 1200};
    return std::chrono::milliseconds(periods[static_cast<std::size_t>(kind)]);
}

float spinner_px(SpinnerSize size) {
    // Indexed by SpinnerSize in the same way; a new size needs an entry here.
    static constexpr std::array<float, 6> px = {12, 14, 16, 20, 24, 32};
    return px[static_cast<std::size_t>(size)];
}

void paint_spinner(QPainter& p, const QRectF& bounds, SpinnerKind kind, float t, const theme::Hsla& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(bounds.width(), bounds.height());
    const QPointF c = bounds.center();
    const qreal w = s * 0.125;
    const QColor solid = color.qcolor();
    const QColor faint = color.alpha(0.2f).qcolor();
    switch (kind) {
        case SpinnerKind::Ring: {
            // The radius runs along the middle of the stroke: in a 32 px square w is 4 and r is
            // 12, so the ring's outer edge is at 14 px and stays inside.
            const qreal r = s * 0.5 - w;
            arc(p, c, r, 0, 2 * pi, w, faint);
            // Angle 0 points right and y grows downwards, so −π/2 starts the arc at the top and a
            // growing t turns it clockwise. Its length swings between 0.2 and 0.5 of a turn and is
            // back at 0.2 when the loop closes.
            arc(p, c, r, 2 * pi * t - pi / 2, 2 * pi * (0.2f + 0.3f * wave(t)), w, solid);
            break;
        }
        case SpinnerKind::Dots:
        case SpinnerKind::Bounce: {
            const qreal r = s / 9;
            for (int k = 0; k < 3; ++k) {
                // Each dot trails the one before it by 0.18 of a loop. Dots turns this into an
                // opacity from 0.3 to 1, Bounce into a height from 0.11 s below the centre to 0.11
                // s above it.
                const float phase = wave(t - 0.18f * static_cast<float>(k));
                const qreal x = c.x() + (k - 1) * 3.2 * r;
                if (kind == SpinnerKind::Dots)
                    dot(p, QPointF(x, c.y()), r, color.alpha(0.3f + 0.7f * phase).qcolor());
                else
                    dot(p, QPointF(x, c.y() + 0.11 * s - 0.22 * s * phase), r, solid);
            }
            break;
        }
        case SpinnerKind::Bars:
            for (int k = 0; k < 4; ++k) {
                // The heights run from 0.3 to 0.85 of the side, each bar 0.14 of a loop behind its
                // left neighbour.
                const qreal h = s * (0.3 + 0.55 * wave(t - 0.14f * static_cast<float>(k)));
                // The centres lie at −3w, −w, w and 3w, which leaves gaps as wide as the bars.
                const QPointF centre(c.x() + (2 * k - 3) * w, c.y());
                QPainterPath path;
                path.addRoundedRect(QRectF(centre - QPointF(w / 2, h / 2), QSizeF(w, h)), w / 2, w / 2);
                p.fillPath(path, solid);
            }
            break;
        case SpinnerKind::Pulse: {
            const qreal a = s / 6;
            // The ring grows from the dot's edge to half the side while it fades out, so its jump
            // back at the end of the loop is not seen.
            arc(p, c, a + (s * 0.5 - a) * t, 0, 2 * pi, w * 0.75, color.alpha(1 - t).qcolor());
            dot(p, c, a, solid);
            break;
        }
        case SpinnerKind::Orbit: {
            const qreal r = s * 0.5 - w;
            arc(p, c, r, 0, 2 * pi, w * 0.75, faint);
            const float theta = 2 * pi * t - pi / 2;
            dot(p, c + r * QPointF(std::cos(theta), std::sin(theta)), 1.1 * w, solid);
            break;
        }
    }
    p.restore();
}

Spinner::Spinner(std::string_view id, SpinnerKind kind, SpinnerSize size, QWidget* parent)
    : QWidget(parent), kind_(kind), size_(size), start_(vorn_qt::clock().now()) {
    vorn_qt::ids::set_id(this, id);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Spinner::set_color(std::optional<theme::Hsla> color) {
    color_ = color;
    update();
}

float Spinner::phase() const {
    if (th().reduced_motion) return still_phase;
    const auto period = std::chrono::duration_cast<std::chrono::nanoseconds>(spinner_period(kind_));
    // The remainder is taken in whole nanoseconds before the conversion to float, so a
    // long-running spinner loses no precision.
    const auto elapsed = (vorn_qt::clock().now() - start_) % period;
    return static_cast<float>(elapsed.count()) / static_cast<float>(period.count());
}

QSize Spinner::sizeHint() const {
    const int side = static_cast<int>(std::lround(spinner_px(size_) * th().text_scale));
    return {side, side};
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Without a colour of its own the spinner reads the theme at each paint.
    paint_spinner(p, QRectF(rect()), kind_, phase(), color_.value_or(th().palette.fg_muted));
}

void Spinner::showEvent(QShowEvent*) {
    if (!ticking_) tick();
}

// A frame while shown and moving; a still spinner asks for none.
void Spinner::tick() {
    // The flag stays true while a frame is pending, which keeps showEvent from starting a second
    // chain.
    ticking_ = isVisible() && !th().reduced_motion;
    if (!ticking_) return;
    update();
    vorn_qt::clock().after(Animation::frame, this, [this] { tick(); });
}

}  // namespace vorn_widgets::motion
