/*
 * Sets the label's font once, from the theme's font and text scale at construction, but looks its
 * colour up again at each paint through a member pointer into the palette.
 */
#include "vorn-widgets/primitives/tone_label.hpp"

#include <cmath>

#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::primitives {

ToneLabel::ToneLabel(QString text, theme::Hsla theme::Palette::*tone, qreal px, QFont::Weight weight,
                     QWidget* parent)
    : QLabel(std::move(text), parent), tone_(tone) {
    QFont f(QString::fromStdString(theme::Theme::global().ui_font));
    // Pixel sizes are whole: 12 at scale 1.2 is 14.4 and becomes 14.
    f.setPixelSize(static_cast<int>(std::lround(px * theme::Theme::global().text_scale)));
    f.setWeight(weight);
    setFont(f);
    setWordWrap(true);
}

void ToneLabel::paintEvent(QPaintEvent* event) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, (theme::Theme::global().palette.*tone_).qcolor());
    setPalette(pal);
    QLabel::paintEvent(event);
}

}  // namespace vorn_widgets::primitives
