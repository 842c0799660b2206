#pragma once
// A one-shot animation on the kit's clock: eased progress from 0 to 1 over a duration (1 ms with reduced
// motion), repainting its widget every frame until it ends.
//
//     fade_.start();                       // on show
//     p.setOpacity(fade_.value());         // in paintEvent
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace vorn_widgets::motion {

class Animation {
  public:
    using Easing = float (*)(float);
    // Each frame repaints `widget` and calls `on_frame` with the eased value, when given.
    Animation(QWidget* widget, std::chrono::nanoseconds duration, Easing easing,
              std::function<void(float)> on_frame = {});

    // Starts from 0 now, for the duration in force (reduced motion applied now).
    void start();
    // Starts over a given duration (reduced motion applied).
    void start(std::chrono::nanoseconds duration);
    // Stands at its end without animating.
    void finish();
    bool started() const { return started_; }
    bool running() const;
    // Linear progress 0..1 (1 when not started).
    float progress() const;
    // Eased progress.
    float value() const;

    static constexpr std::chrono::milliseconds frame{16};

  private:
    void tick(unsigned run);
    QPointer<QWidget> widget_;
    std::chrono::nanoseconds duration_;
    std::chrono::nanoseconds length_{0};
    Easing easing_;
    std::function<void(float)> on_frame_;
    std::chrono::nanoseconds start_{0};
    bool started_ = false;
    unsigned run_ = 0;
};

// Draws `widget` and its children at `opacity`; at 1 the effect goes, so a settled widget paints plainly.
void set_opacity(QWidget* widget, float opacity);

}  // namespace vorn_widgets::motion
