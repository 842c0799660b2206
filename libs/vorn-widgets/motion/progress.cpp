#include "vorn-widgets/motion/progress.hpp"

#include <QPainter>
#include <QPainterPath>

#include <fmt/format.h>
#include <algorithm>

#include <string>

#include "vorn-base/contract.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::motion {

std::vector<SegmentFill> progress_segments(float value, std::optional<float> secondary, unsigned n,
                                           unsigned start, unsigned end) {
    std::vector<SegmentFill> out;
    const float count = static_cast<float>(n);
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
    : QWidget(parent), animation_(this, std::chrono::milliseconds(200), vorn_qt::motion::ease_out_cubic) {
    vorn_qt::ids::set_id(this, id);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressBar::set_value(float value) {
    if (!(value >= 0.0f && value <= 1.0f))
        vorn::contract_stop(fmt::format("progress {} is not 0..=1", value));
    if (!glide_state_) {
        // A new bar starts at its value, without gliding.
        glide_state_ = Glide{0, value, value};
        glide_ = *glide_state_;
        update();
        return;
    }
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

QSize ProgressBar::sizeHint() const { return {120, height}; }

void ProgressBar::paintEvent(QPaintEvent*) {
    const auto& pal = theme::Theme::global().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto fills = progress_segments(shown(), secondary_, segments_, 0, segments_);
    if (fills.empty()) return;
    const qreal w =
        (width() - gap * (static_cast<qreal>(fills.size()) - 1)) / static_cast<qreal>(fills.size());
    const qreal r = height / 2.0;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        const QRectF seg(i * (w + gap), 0, w, height);
        QPainterPath track;
        track.addRoundedRect(seg, r, r);
        p.fillPath(track, pal.border.qcolor());
        p.save();
        p.setClipPath(track);
        auto fill = [&](float fraction, const QColor& color) {
            QPainterPath part;
            part.addRoundedRect(QRectF(seg.topLeft(), QSizeF(seg.width() * fraction, height)), r, r);
            p.fillPath(part, color);
        };
        if (fills[i].secondary) fill(*fills[i].secondary, pal.fg.alpha(0.25f).qcolor());
        fill(fills[i].primary, pal.fg.qcolor());
        p.restore();
    }
}

}  // namespace vorn_widgets::motion
