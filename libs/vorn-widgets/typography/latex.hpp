#pragma once
// One TeX formula shown as a picture. The typesetting runs on the background pool as a held asset keyed by
// the whole request (TeX, colour, size, scale, style), so equal formulas are typeset once and a repaint only
// reads the asset's state. While it runs the component is a blank line as tall as the font size; a formula
// that cannot be typeset shows the error above its TeX.
#include <QLabel>
#include <QWidget>

#include <string>

#include "vorn-widgets/primitives/held.hpp"
#include "vorn-widgets/typography/math.hpp"
#include "vorn-widgets/typography/rolling.hpp"

namespace vorn_widgets::typography::math {

class Latex : public QWidget {
  public:
    // `id`: the element id; the held asset is kept under it.
    Latex(const QString& id, std::string tex, QWidget* parent = nullptr);

    void set_size(TextSize size);
    void set_display(bool display);
    const std::string& tex() const { return tex_; }
    // The font size in pixels: the step × the theme's text scale.
    qreal font_px() const;
    FormulaRequest request() const;
    primitives::HeldPoll::State state() const { return state_; }
    // The held asset's key, once the formula has been asked for.
    std::string held_source() const { return held_.held().value_or(std::string()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Reads the held asset's state and shows it.
    void poll();

    std::string tex_;
    TextSize size_ = TextSize::Base;
    bool display_ = false;
    primitives::Held held_{"formula"};
    primitives::HeldPoll::State state_ = primitives::HeldPoll::Pending;
    QImage image_;
    QWidget* error_view_ = nullptr;
};

// Holds the typesetting of `request` in `held` and answers its state; `view` repaints when it is done.
primitives::HeldPoll hold_formula(primitives::Held& held, const FormulaRequest& request, QWidget* view);

// The view of a failed formula: the error in "danger", then the TeX in the code font in "fg_muted".
QWidget* error_view(const FormulaError& error, const std::string& tex, QWidget* parent);

}  // namespace vorn_widgets::typography::math
