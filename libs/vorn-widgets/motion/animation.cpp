/*
 * Runs a one-shot animation on the kit's clock: each tick reports the eased progress, repaints the
 * widget and books the next tick until progress reaches 1. Progress comes from the time passed,
 * not from a count of frames, so a late frame jumps ahead. Starting or finishing raises the run
 * number, which turns ticks booked earlier into no-ops.
 */
#include "vorn-widgets/motion/animation.hpp"

#include <QGraphicsOpacityEffect>

#include "vorn-qt/clock.hpp"
#include "vorn-widgets/motion/duration.hpp"

namespace vorn_widgets::motion {

Animation::Animation(QWidget* widget, std::chrono::nanoseconds duration, Easing easing,
                     std::function<void(float)> on_frame)
    : widget_(widget), duration_(duration), easing_(easing), on_frame_(std::move(on_frame)) {}

void Animation::start() { start(duration_); }

void Animation::start(std::chrono::nanoseconds duration) {
    length_ = motion::duration(duration);
    start_ = vorn_qt::clock().now();
    started_ = true;
    tick(++run_);
}

void Animation::finish() {
    started_ = false;
    ++run_;
    // With `started_` cleared progress is 1, so this reports the end value.
    if (on_frame_) on_frame_(value());
    if (widget_) widget_->update();
}

bool Animation::running() const { return started_ && progress() < 1.0f; }

float Animation::progress() const {
    if (!started_) return 1.0f;
    return vorn_qt::motion::progress(vorn_qt::clock().now() - start_, length_);
}

float Animation::value() const { return easing_ ? easing_(progress()) : progress(); }

void Animation::tick(unsigned run) {
    if (run != run_ || !widget_) return;
    // The frame shown decides whether another follows: a frame that outlasts the whole animation (a loaded
    // machine, or the 1 ms of reduced motion) must not be the last, or its value stays on screen.
    const float p = progress();
    if (on_frame_) on_frame_(easing_ ? easing_(p) : p);
    widget_->update();
    // A 120 ms run ticks at 0, 16 and so on to 112, then ends at 128; a 1 ms run waits only 1 ms.
    if (p < 1.0f)
        vorn_qt::clock().after(std::min<std::chrono::nanoseconds>(frame, length_), widget_,
                               [this, run] { tick(run); });
}

void set_opacity(QWidget* widget, float opacity) {
    // Another kind of effect gives null here: it is left alone at full opacity and replaced below
    // it.
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 1.0f) {
        if (effect) widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) widget->setGraphicsEffect(effect = new QGraphicsOpacityEffect());
    effect->setOpacity(opacity);
}

}  // namespace vorn_widgets::motion
