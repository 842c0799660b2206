/*
 * Turns a value into fill fractions for a row of segments and paints them, or paints a sweeping
 * segment while no value has been set. set_value records a glide and starts the animation, and
 * paintEvent works out the fill on screen from both through shown(). The sweep is likewise derived
 * from the clock and its start time, so tick only asks for repaints. showEvent starts the ticks,
 * which end once a value is set, the bar is hidden or motion is reduced.
 */
#include "vorn-widgets/motion/progress.hpp"

#include <QPainter>
#include <QPainterPath>

#include <fmt/format.h>
#include <algorithm>

#include <string>

#include "vorn-base/contract.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::motion {

std::vector<SegmentFill> progress_segments(float value, std::optional<float> secondary, unsigned n,
                                           unsigned start, unsigned end) {
    std::vector<SegmentFill> out;
    const float count = static_cast<float>(n);
    // Scaled by n, a segment is one unit wide: 0.6 of 4 segments is 2.4, so segments 0 and 1 get
    // 1, segment 2 gets 0.4 and segment 3 gets 0.
    for (unsigned i = start; i < end; ++i) {
        const float at = static_cast<float>(i);
        SegmentFill fill;
        if (secondary) fill.secondary = std::clamp(*secondary * count - at, 0.0f, 1.0f);
        fill.primary = std::clamp(value * count - at, 0.0f, 1.0f);
        out.push_back(fill);
    }
    return out;
}

ProgressBar::ProgressBar(std::string_view id, QWidget* parent)
    : QWidget(parent),
      animation_(this, std::chrono::milliseconds(200), vorn_qt::motion::ease_out_cubic),
      sweep_start_(vorn_qt::clock().now()) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, QAccessible::ProgressBar);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressBar::set_value(float value) {
    // Negating the range check makes a NaN stop here too, since it fails both comparisons.
    if (!(value >= 0.0f && value <= 1.0f))
        vorn::contract_stop(fmt::format("progress {} is not 0..=1", value));
    if (!glide_state_) {
        // A new bar starts at its value, without gliding.
        glide_state_ = Glide{0, value, value};
        // From here on glide_state_ only tells that a value was set; later changes go to glide_
        // alone.
        glide_ = *glide_state_;
        update();
        return;
    }
    // Compared with the target, not the fill on screen, so repeating a value during its glide
    // doesn't restart it.
    if (value == glide_.to) return;
    // A change during a glide starts from the previous target, not from the fill on screen.
    glide_ = Glide{glide_.count + 1, glide_.to, value};
    animation_.start();
}

void ProgressBar::set_secondary(std::optional<float> secondary) {
    secondary_ = secondary;
    update();
}

void ProgressBar::set_segments(unsigned n) {
    segments_ = n;
    update();
}

float ProgressBar::shown() const {
    if (glide_.count == 0) return glide_.to;
    return glide_.from + animation_.value() * (glide_.to - glide_.from);
}

float ProgressBar::sweep_left() const {
    if (theme::Theme::global().reduced_motion) return still_left;
    const auto period = std::chrono::duration_cast<std::chrono::nanoseconds>(sweep_period);
    const auto elapsed = (vorn_qt::clock().now() - sweep_start_) % period;
    const float t = static_cast<float>(elapsed.count()) / static_cast<float>(period.count());
    // The edge travels 1.3 track widths, starting one segment width off the left: at t = 0.5 the
    // eased value is 0.5 and the edge is at 0.35.
    return (1.0f + sweep_width) * vorn_qt::motion::ease_in_out_cubic(t) - sweep_width;
}

QSize ProgressBar::sizeHint() const { return {120, height}; }

void ProgressBar::showEvent(QShowEvent*) {
    if (!ticking_) tick();
}

// A frame while shown and sweeping; a determinate or still bar asks for none.
void ProgressBar::tick() {
    // ticking_ stays true while a frame is pending, so hiding and showing the bar before it fires
    // doesn't start a second chain of frames.
    ticking_ = isVisible() && indeterminate() && !theme::Theme::global().reduced_motion;
    if (!ticking_) return;
    update();
    vorn_qt::clock().after(Animation::frame, this, [this] { tick(); });
}

void ProgressBar::paint_sweep(QPainter& p) {
    const auto& pal = theme::Theme::global().palette;
    const qreal r = height / 2.0;
    const QRectF track_rect(0, 0, width(), height);
    QPainterPath track;
    track.addRoundedRect(track_rect, r, r);
    p.fillPath(track, pal.border.qcolor());
    p.setClipPath(track);
    QPainterPath segment;
    segment.addRoundedRect(QRectF(sweep_left() * width(), 0, sweep_width * width(), height), r, r);
    p.fillPath(segment, pal.fg.qcolor());
}

void ProgressBar::paintEvent(QPaintEvent*) {
    const auto& pal = theme::Theme::global().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (indeterminate()) {
        paint_sweep(p);
        return;
    }
    const auto fills = progress_segments(shown(), secondary_, segments_, 0, segments_);
    if (fills.empty()) return;
    // The gaps come off first: 3 segments in 120 px share 112 px, about 37.3 px each.
    const qreal w =
        (width() - gap * (static_cast<qreal>(fills.size()) - 1)) / static_cast<qreal>(fills.size());
    const qreal r = height / 2.0;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        const QRectF seg(i * (w + gap), 0, w, height);
        QPainterPath track;
        track.addRoundedRect(seg, r, r);
        p.fillPath(track, pal.border.qcolor());
        p.save();
        // The clip keeps the fills inside the segment's rounded ends, and restore() lifts it
        // before the next track is painted.
        p.setClipPath(track);
        auto fill = [&](float fraction, const QColor& color) {
            QPainterPath part;
            part.addRoundedRect(QRectF(seg.topLeft(), QSizeF(seg.width() * fraction, height)), r, r);
            p.fillPath(part, color);
        };
        // The secondary fill goes first so that the primary one covers it where they overlap.
        if (fills[i].secondary) fill(*fills[i].secondary, pal.fg.alpha(0.25f).qcolor());
        fill(fills[i].primary, pal.fg.qcolor());
        p.restore();
    }
}

}  // namespace vorn_widgets::motion
