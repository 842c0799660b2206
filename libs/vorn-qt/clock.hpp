#pragma once
// The clock that every animation, refresh and timeout reads: real time in the program, a virtual clock in
// tests that moves only when the test advances it, so motion is checked frame by frame without sleeping.
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorn_qt {

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic time since an arbitrary start.
    virtual std::chrono::nanoseconds now() const = 0;
    // Wall-clock time (for texts such as "5 minutes ago").
    virtual std::chrono::system_clock::time_point wall() const = 0;
    // Runs `fn` on the UI thread once `delay` has passed, unless `context` is gone by then.
    virtual void after(std::chrono::nanoseconds delay, QObject* context, std::function<void()> fn) = 0;
};

// The clock in force (the real clock unless a test set another).
Clock& clock();
// Puts `c` in force; nullptr goes back to the real clock. The caller keeps `c` alive while it is in force.
void set_clock(Clock* c);

// Time of the steady clock; timers through QTimer.
class RealClock final : public Clock {
  public:
    std::chrono::nanoseconds now() const override;
    std::chrono::system_clock::time_point wall() const override { return std::chrono::system_clock::now(); }
    void after(std::chrono::nanoseconds delay, QObject* context, std::function<void()> fn) override;
};

// A clock that stands still until advance(); due callbacks run inside advance(), in time order.
class VirtualClock final : public Clock {
  public:
    std::chrono::nanoseconds now() const override { return now_; }
    // Wall time moves with now(), from the point set_wall() gave (the Unix epoch unless set).
    std::chrono::system_clock::time_point wall() const override {
        return wall_start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(now_);
    }
    void set_wall(std::chrono::system_clock::time_point at) {
        wall_start_ = at - std::chrono::duration_cast<std::chrono::system_clock::duration>(now_);
    }
    void after(std::chrono::nanoseconds delay, QObject* context, std::function<void()> fn) override;
    // Moves time forward by `d`, running every callback that falls due on the way (including ones that
    // earlier callbacks schedule within the span), each with now() at its due time.
    void advance(std::chrono::nanoseconds d);
    std::size_t waiting() const { return timers_.size(); }

  private:
    struct Timer {
        std::chrono::nanoseconds due;
        std::uint64_t order;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    std::chrono::nanoseconds now_{0};
    std::chrono::system_clock::time_point wall_start_{};
    std::uint64_t next_order_ = 0;
    std::vector<Timer> timers_;
};

}  // namespace vorn_qt

namespace vorn_qt::motion {

// Linear progress of an animation: elapsed / duration, held to 0..1 (1 when the duration is zero).
float progress(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds duration);
// 1 − (1 − t)³.
float ease_out_cubic(float t);
// 4t³ below one half, 1 − (2 − 2t)³ / 2 from there on.
float ease_in_out_cubic(float t);
// The kit's spring (damping ratio 0.75): 1 − (1.1338934 sin 6.094047t + cos 6.094047t) e^(−6.91t) below 1,
// exactly 1 from 1 on; it overshoots to about 1.028 near t = 0.52.
float spring(float t);
// from + (to − from) × eased.
float lerp(float from, float to, float eased);

}  // namespace vorn_qt::motion
