/*
 * Supplies the time behind clock(), from the steady clock and Qt timers or from a virtual clock
 * moved by hand, and the curves that turn time into motion. On the virtual clock after() only
 * queues a callback; advance() is what runs it. For motion, progress() gives a share of 0..1, an
 * easing bends it and lerp() applies it to a range.
 */
#include "vorn-qt/clock.hpp"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vorn_qt {

namespace {
RealClock real_clock;
Clock* current = &real_clock;
}  // namespace

Clock& clock() { return *current; }
void set_clock(Clock* c) { current = c ? c : &real_clock; }

std::chrono::nanoseconds RealClock::now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void RealClock::after(std::chrono::nanoseconds delay, QObject* context, std::function<void()> fn) {
    // Rounded up so that the callback does not come early: 1.2 ms waits 2 ms.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay);
    QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(fn));
}

void VirtualClock::after(std::chrono::nanoseconds delay, QObject* context, std::function<void()> fn) {
    // A negative delay counts as zero, and even then the callback waits for the next advance().
    timers_.push_back(
        {now_ + std::max(delay, std::chrono::nanoseconds{0}), next_order_++, context, std::move(fn)});
}

void VirtualClock::advance(std::chrono::nanoseconds d) {
    const auto end = now_ + d;
    for (;;) {
        auto next = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            // Callbacks due at the same time run in the order they were scheduled.
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == timers_.end() || next->due > end) break;
        // Taken out before it runs: the callback may call after(), which can reallocate the vector
        // and invalidate `next`.
        Timer timer = std::move(*next);
        timers_.erase(next);
        now_ = std::max(now_, timer.due);
        if (timer.context) timer.fn();
    }
    now_ = end;
}

}  // namespace vorn_qt

namespace vorn_qt::motion {

float progress(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds duration) {
    if (duration.count() <= 0) return 1.0f;
    float t =
        static_cast<float>(static_cast<double>(elapsed.count()) / static_cast<double>(duration.count()));
    return std::clamp(t, 0.0f, 1.0f);
}

float ease_out_cubic(float t) {
    float u = 1.0f - t;
    return 1.0f - u * u * u;
}

float ease_in_out_cubic(float t) {
    if (t < 0.5f) return 4.0f * t * t * t;
    float u = 2.0f - 2.0f * t;
    return 1.0f - u * u * u / 2.0f;
}

float spring(float t) {
    // The formula alone would end at about 0.9992, leaving the motion just short of its target.
    if (t >= 1.0f) return 1.0f;
    return 1.0f - (1.1338934f * std::sin(6.094047f * t) + std::cos(6.094047f * t)) * std::exp(-6.91f * t);
}

float lerp(float from, float to, float eased) { return from + (to - from) * eased; }

}  // namespace vorn_qt::motion
