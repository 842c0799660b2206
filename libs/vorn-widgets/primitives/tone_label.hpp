#pragma once
// A label whose text colour is a palette token read at every paint, so a theme change recolours it.
#include <QLabel>

#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::primitives {

class ToneLabel : public QLabel {
  public:
    // `px`: the font size at text scale 1.
    ToneLabel(QString text, theme::Hsla theme::Palette::*tone, qreal px, QFont::Weight weight = QFont::Normal,
              QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    theme::Hsla theme::Palette::*tone_;
};

}  // namespace vorn_widgets::primitives
