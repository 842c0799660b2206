#pragma once
// Colour picking: `ColorSwatch` is a small square filled with one colour (a checkerboard behind it when the
// colour is translucent, an accent ring when it is the current one); `ColorPalette` is a grid of Small
// swatches with a fixed number of columns that logs "color palette {id}: {label}" and emits `picked`. Arrow
// keys, Home and End move focus through the grid.
#include <QGridLayout>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::forms::color::swatch {

class ColorSwatch : public buttons::Pressable {
    Q_OBJECT
  public:
    ColorSwatch(std::string_view id, theme::Hsla color, QWidget* parent = nullptr);

    // The tooltip; none for no tooltip.
    void set_label(std::optional<QString> label);
    void set_color(theme::Hsla color);
    void set_size(buttons::Size size);
    void set_selected(bool selected);
    // A clickable swatch is a tab stop with the pointing hand; without it the swatch is inert.
    void set_clickable(bool clickable);

    theme::Hsla color() const { return color_; }
    bool selected() const { return selected_; }
    bool checkered() const { return color_.a < 1; }
    theme::Hsla border_color() const;
    // The colour fill's bounds (inside the border, and inside the ring's padding when selected).
    QRectF fill_rect() const;

    QSize sizeHint() const override;
    void a11y_state(QAccessible::State& s) const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    theme::Hsla color_;
    buttons::Size size_ = buttons::Size::Small;
    bool selected_ = false;
};

// The checkerboard behind a translucent colour in `r`: `surface` with `active` cells.
void paint_checkerboard(QPainter& p, const QRectF& r);

class ColorPalette : public QWidget {
    Q_OBJECT
  public:
    explicit ColorPalette(std::string_view id, QWidget* parent = nullptr);

    void add_color(QString label, theme::Hsla color);
    // Stops the program with "a palette needs a column" for 0.
    void set_columns(std::uint16_t columns);
    void set_selected(std::optional<theme::Hsla> color);

    std::uint16_t columns() const { return columns_; }
    ColorSwatch* swatch(std::size_t index) const { return swatches_.at(index); }
    // The grid's widest line: columns × step − 6 px, the step being a Small swatch plus the gap.
    int max_line_width() const;

  Q_SIGNALS:
    void picked(theme::Hsla color);

  protected:
    void keyPressEvent(QKeyEvent*) override;

  private:
    void relayout();
    struct Entry {
        QString label;
        theme::Hsla color;
    };
    std::vector<Entry> entries_;
    std::vector<ColorSwatch*> swatches_;
    QGridLayout* grid_;
    std::uint16_t columns_ = 8;
    std::optional<theme::Hsla> selected_;
};

}  // namespace vorn_widgets::forms::color::swatch
