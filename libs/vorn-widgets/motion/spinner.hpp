#pragma once
// The kit's busy indicator: one of six looping figures in a square of 12 to 32 px (times the text scale),
// painted from the loop's phase; with reduced motion it stands still at phase 0.3.
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vorn-widgets/theme/palette.hpp"

class QPainter;

namespace vorn_widgets::motion {

enum class SpinnerKind : std::uint8_t { Ring = 0, Dots = 1, Bars = 2, Pulse = 3, Orbit = 4, Bounce = 5 };
enum class SpinnerSize : std::uint8_t {
    XSmall = 0,
    Small = 1,
    Medium = 2,
    Large = 3,
    XLarge = 4,
    XXLarge = 5
};

// One loop of the figure.
std::chrono::milliseconds spinner_period(SpinnerKind kind);
// The side at text scale 1: 12, 14, 16, 20, 24, 32 px.
float spinner_px(SpinnerSize size);
// Paints the figure of `kind` at phase t (0..1) in `color`, centred in `bounds` on its shorter side.
void paint_spinner(QPainter& p, const QRectF& bounds, SpinnerKind kind, float t, const theme::Hsla& color);

class Spinner : public QWidget {
  public:
    Spinner(std::string_view id, SpinnerKind kind, SpinnerSize size = SpinnerSize::Medium,
            QWidget* parent = nullptr);
    void set_color(std::optional<theme::Hsla> color);
    // The phase painted now: the loop's progress, or 0.3 with reduced motion.
    float phase() const;
    SpinnerKind kind() const { return kind_; }
    QSize sizeHint() const override;

    static constexpr float still_phase = 0.3f;

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void tick();
    SpinnerKind kind_;
    SpinnerSize size_;
    std::optional<theme::Hsla> color_;
    std::chrono::nanoseconds start_;
    bool ticking_ = false;
};

}  // namespace vorn_widgets::motion
