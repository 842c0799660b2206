#pragma once
// The chevron of a foldable section: points right when closed, a quarter turn down when open, turning over
// 120 ms (1 ms with reduced motion) at each change; every change turns afresh from the resting angle.
#include <QWidget>

#include <optional>
#include <string_view>

#include "vorn-widgets/motion/animation.hpp"
#include "vorn-widgets/primitives/icon.hpp"

namespace vorn_widgets::primitives {

class Disclosure : public QWidget {
  public:
    Disclosure(std::string_view id, bool open, IconSize size = IconSize::Medium, QWidget* parent = nullptr);
    void set_open(bool open);
    // None: `fg_subtle` of the theme in use, followed through theme switches.
    void set_color(std::optional<theme::Hsla> color);
    bool open() const { return open_; }
    // The chevron's rotation now, in radians clockwise.
    float rotation() const;

  private:
    void recolour();

    Icon* icon_;
    std::optional<theme::Hsla> color_;
    bool open_;
    motion::Animation turn_;
};

}  // namespace vorn_widgets::primitives
