#pragma once
// An on/off button for rows of page settings and search options. It shows the owner's value and never
// changes it: a click logs "toggle {key}: {new}" and emits `toggled` with the negation of the value it
// shows; the owner stores it and calls `set_selected`. A toggle needs a label or an icon.
#include <optional>
#include <string>
#include <string_view>

#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/primitives/icon_name.hpp"

namespace vorn_widgets::buttons {

class ToggleButton : public Pressable {
    Q_OBJECT
  public:
    // Stops the program when neither a label nor an icon is given.
    ToggleButton(std::string_view id, std::string key, std::optional<QString> label,
                 std::optional<primitives::IconName> icon, QWidget* parent = nullptr);

    void set_tooltip(std::optional<QString> tooltip);
    void set_size(Size size);
    void set_selected(bool selected);
    void set_disabled(bool disabled);

    bool selected() const { return selected_; }
    const std::string& key() const { return key_; }
    theme::Hsla background() const;
    theme::Hsla text_color() const;
    theme::Hsla border_color() const;

    QSize sizeHint() const override;
    void a11y_state(QAccessible::State& s) const override;

  Q_SIGNALS:
    void toggled(bool value);

  protected:
    void on_click() override;
    void paintEvent(QPaintEvent*) override;

  private:
    void refresh_name();
    std::string key_;
    std::optional<QString> label_, tooltip_;
    std::optional<primitives::IconName> icon_;
    Size size_ = Size::Small;
    bool selected_ = false;
};

}  // namespace vorn_widgets::buttons
