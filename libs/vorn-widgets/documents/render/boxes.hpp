#pragma once
// The plain boxes the renderer builds its blocks from: a widget with an optional background, borders and
// rounded corners under a flex-like row or column layout. Sizes are in rems of 16 pixels.
#include <QBoxLayout>
#include <QWidget>

#include <optional>

#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::documents::render {

constexpr qreal rem(qreal r) { return r * 16; }

struct Border {
    theme::Hsla color;
    qreal left = 0, top = 0, right = 0, bottom = 0;  // widths in pixels
};

class Box : public QWidget {
  public:
    // `vertical`: a column, else a row; `gap` between children, in pixels.
    Box(bool vertical, qreal gap, QWidget* parent = nullptr);

    QBoxLayout* box_layout() const { return layout_; }
    void add(QWidget* child, int stretch = 0, Qt::Alignment align = {});
    void set_padding(qreal left, qreal top, qreal right, qreal bottom);
    void set_background(std::optional<theme::Hsla> colour);
    void set_border(std::optional<Border> border);
    void set_radius(qreal radius);
    // Fills `child`'s area in `colour` inside this box's rounded corners (a table's head row).
    void set_band(QWidget* child, theme::Hsla colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QBoxLayout* layout_;
    std::optional<theme::Hsla> background_;
    std::optional<Border> border_;
    qreal radius_ = 0;
    QWidget* band_ = nullptr;
    theme::Hsla band_colour_;
};

// Text drawn inside `widget` (and what it holds, unless set there) takes this colour.
void set_text_colour(QWidget* widget, theme::Hsla colour);
// The font of `widget` and what it holds, at `px` pixels, keeping the rest of the inherited font.
void set_font_px(QWidget* widget, qreal px);
void set_font_weight(QWidget* widget, int weight);
// Lines of text inside `widget` are `factor` times their font size tall (CSS line-height).
void set_line_height(QWidget* widget, qreal factor);
// The nearest line-height factor set on `widget` or above it; 1.2 when none is.
qreal line_height_of(const QWidget* widget);

}  // namespace vorn_widgets::documents::render
