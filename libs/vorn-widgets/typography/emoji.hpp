#pragma once
// One emoji glyph at one of the kit's text steps (times the text scale), as the emoji picker shows it.
#include <QLabel>
#include <QString>

#include "vorn-widgets/typography/rolling.hpp"

namespace vorn_widgets::typography::emoji {

// The font emoji are drawn in, at `px` pixels: the colour emoji font first (the UI font covers some emoji
// code points, such as ❤, with plain glyphs, and cannot join sequences), then the UI font.
QFont emoji_font(qreal px);

class Emoji : public QLabel {
  public:
    Emoji(QString glyph, TextSize size, QWidget* parent = nullptr);
    void set_size(TextSize size);
    // The font size in pixels: the step × `Theme::text_scale`.
    qreal pixel_size() const;

  private:
    TextSize size_;
};

}  // namespace vorn_widgets::typography::emoji
