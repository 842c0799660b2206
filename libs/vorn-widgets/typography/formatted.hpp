#pragma once
// Numbers and relative times as display text, and the widget that shows a relative time.
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <string>

namespace vorn_widgets::typography {

// `value` with exactly `decimals` decimals, integer digits grouped in threes, U+2212 for a negative value
// whose written digits are not all zero; NaN and infinities as "NaN", "inf", "-inf". More than 65535
// decimals stops the program.
std::string format_number(double value, std::size_t decimals, char32_t group, char32_t decimal);

// The text for a moment `seconds` in the past (negative: in the future): "just now", "5 minutes ago",
// "in 1 hour", through the kit's lookup.
QString relative_time_text(std::int64_t seconds);

// Draws `text` with every digit in a cell as wide as the widest digit (tabular figures).
void draw_tabular(QPainter& painter, const QRectF& rect, const QString& text);
// The width draw_tabular takes for `text` in `font`.
qreal tabular_width(const QFont& font, const QString& text);

// Shows how long ago (or how far ahead) a moment is, with tabular figures; refreshes every 30 seconds while
// it exists. It takes the font and colour of its surroundings.
class RelativeTime : public QWidget {
  public:
    RelativeTime(std::string_view id, std::chrono::system_clock::time_point at, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;

    static constexpr std::chrono::seconds refresh_every{30};

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void refresh();
    std::chrono::system_clock::time_point at_;
    QString text_;
};

}  // namespace vorn_widgets::typography
