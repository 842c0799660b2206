#pragma once
// Progress as a row of equal segments: the segment builder (what part of each segment a value fills) and the
// bar, determinate (its fill glides to each new value over 200 ms) or, until a value is set, indeterminate (a
// 30 % segment sweeps across the track every 1.28 s; with reduced motion it stands still in the middle).
//
//     auto* bar = new ProgressBar("update-progress");
//     bar->set_value(0.43f);   // a fraction 0..1; another value stops the program
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-widgets/motion/animation.hpp"

class QPainter;

namespace vorn_widgets::motion {

struct SegmentFill {
    std::optional<float> secondary;  // fraction of the segment under the secondary value
    float primary = 0;               // fraction of the segment under the value
};

// Segments start..end−1 of `n` for a whole-bar value (and secondary value): each clamp(v × n − i, 0, 1).
std::vector<SegmentFill> progress_segments(float value, std::optional<float> secondary, unsigned n,
                                           unsigned start, unsigned end);

// The glide of one bar: the number of changes and where the current glide runs from and to.
struct Glide {
    std::uint64_t count = 0;
    float from = 0;
    float to = 0;
};

class ProgressBar : public QWidget {
  public:
    explicit ProgressBar(std::string_view id, QWidget* parent = nullptr);

    void set_value(float value);
    void set_secondary(std::optional<float> secondary);
    void set_segments(unsigned n);

    const Glide& glide() const { return glide_; }
    // No value set yet: the bar sweeps.
    bool indeterminate() const { return !glide_state_; }
    // The value drawn now.
    float shown() const;
    // The sweeping segment's left edge as a fraction of the track: −0.3 (fully off on the left) to 1.
    float sweep_left() const;
    QSize sizeHint() const override;

    static constexpr int gap = 4;
    static constexpr int height = 2;
    static constexpr float sweep_width = 0.3f;
    static constexpr float still_left = 0.35f;
    static constexpr std::chrono::milliseconds sweep_period{1280};

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void paint_sweep(QPainter& p);
    void tick();
    std::optional<Glide> glide_state_;
    Glide glide_;
    std::optional<float> secondary_;
    unsigned segments_ = 1;
    Animation animation_;
    std::chrono::nanoseconds sweep_start_;
    bool ticking_ = false;
};

}  // namespace vorn_widgets::motion
