#pragma once
// Progress as a row of equal segments: the segment builder (what part of each segment a value fills) and the
// determinate bar whose fill glides to each new value over 200 ms.
//
//     auto* bar = new ProgressBar("update-progress");
//     bar->set_value(0.43f);   // a fraction 0..1; another value stops the program
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-widgets/motion/animation.hpp"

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
    // The value drawn now.
    float shown() const;
    QSize sizeHint() const override;

    static constexpr int gap = 4;
    static constexpr int height = 2;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::optional<Glide> glide_state_;
    Glide glide_;
    std::optional<float> secondary_;
    unsigned segments_ = 1;
    Animation animation_;
};

}  // namespace vorn_widgets::motion
