#pragma once
// A number that animates each change over 640 ms (1 ms with reduced motion): its text counts from the old
// value to the new one, or each digit rolls in its own column like an odometer. The first value shows at
// once.
//
//     auto* zoom = new AnimatedNumber("zoom-percent", 100, /*decimals*/ 0, /*min width*/ 0);
//     zoom->set_value(125);
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/motion/animation.hpp"
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::typography {

// The kit's text steps: 11, 12, 13, 14, 16, 20, 24, 32 px at text scale 1.
enum class TextSize : std::uint8_t { XXSmall = 0, XSmall, Small, Medium, Base, Large, XLarge, Huge };
float text_size_px(TextSize size);

// `text` filled on the left with "0" to `width` characters; a leading U+2212 stays in front. A width above
// 65535 stops the program.
std::string zero_pad(std::string_view text, std::size_t width);
// Spaces in front of `text` up to `width` characters.
std::u32string space_pad(std::size_t width, const std::u32string& text);

// The previous value, the current one and the number of changes.
struct Change {
    double from = 0;
    double to = 0;
    std::uint64_t generation = 0;
};

// One character position of the rolling form: plain text, or a digit column rolling from one digit to
// another (a position that held no digit rolls from 0).
struct RollColumn {
    bool digit = false;
    char32_t shown = U' ';
    int from = 0;
    int to = 0;
};
std::vector<RollColumn> roll_columns(double from, double to, std::size_t decimals, std::size_t min_width);

class AnimatedNumber : public QWidget {
  public:
    AnimatedNumber(std::string_view id, double value, std::size_t decimals, std::size_t min_width,
                   QWidget* parent = nullptr);

    // A value whose bits differ from the current one starts a new change.
    void set_value(double value);
    void set_counting(bool counting);
    void set_size(TextSize size);
    void set_color(std::optional<theme::Hsla> color);

    const Change& change() const { return change_; }
    // The counting form's text now.
    QString text_now() const;
    // The rolling form's columns, and how many lines column i's strip has moved up now.
    std::vector<RollColumn> columns() const;
    float roll(const RollColumn& column) const;
    QSize sizeHint() const override;

    static constexpr std::chrono::milliseconds duration{640};

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QFont number_font() const;
    qreal line_height() const;
    Change change_;
    std::size_t decimals_;
    std::size_t min_width_;
    bool counting_ = false;
    TextSize size_ = TextSize::Small;
    std::optional<theme::Hsla> color_;
    motion::Animation animation_;
};

}  // namespace vorn_widgets::typography
