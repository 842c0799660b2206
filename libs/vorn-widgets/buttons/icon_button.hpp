#pragma once
// A square button showing one icon: close buttons of dialogs and toasts, the find bar's buttons, the review
// pane's accept and reject. The optional label is never drawn: it is the tooltip and the accessible name
// (the icon's name without one).
#include <optional>
#include <string_view>

#include "vorn-widgets/buttons/button.hpp"

namespace vorn_widgets::buttons {

class IconButton : public Pressable {
    Q_OBJECT
  public:
    IconButton(std::string_view id, primitives::IconName icon, QWidget* parent = nullptr);

    void set_icon(primitives::IconName icon);
    // An already translated text; none for no tooltip.
    void set_label(std::optional<QString> label);
    void set_variant(ButtonVariant variant);
    void set_size(Size size);
    void set_disabled(bool disabled);

    primitives::IconName icon() const { return icon_; }
    Face face() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void refresh_name();
    primitives::IconName icon_;
    std::optional<QString> label_;
    ButtonVariant variant_ = ButtonVariant::Ghost;
    Size size_ = Size::Small;
};

}  // namespace vorn_widgets::buttons
