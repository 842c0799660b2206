#pragma once
// The kit's push button, used for every text button of the app's dialogs, panes and bars:
//     auto* ok = new Button("dialog-ok", tr("dialog.ok"), footer);
//     ok->set_variant(ButtonVariant::Primary);
//     connect(ok, &Button::clicked, this, &Dialog::accept);
// A label with an optional leading and trailing icon and a shortcut caption, in one of eight colour schemes
// and three sizes. A loading button covers its hidden content with a spinner (the child "spinner") and
// keeps exactly its size; disabled and loading buttons emit nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/primitives/icon_name.hpp"
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::motion {
class Spinner;
}

namespace vorn_widgets::buttons {

enum class ButtonVariant : std::uint8_t {
    Primary = 0,
    Secondary = 1,
    Outlined = 2,
    Ghost = 3,
    Subtle = 4,
    Success = 5,
    Danger = 6,
    Link = 7
};

// Which corners are rounded and whether the left border is drawn, so buttons edge to edge read as a strip.
enum class GroupPosition : std::uint8_t { First = 0, Middle = 1, Last = 2, Alone = 3 };

struct ButtonColors {
    theme::Hsla background, hover_background, pressed_background, text, border;
    bool operator==(const ButtonColors&) const = default;
};

// The scheme of a variant in `palette` (shared with IconButton).
ButtonColors button_colors(ButtonVariant variant, const theme::Palette& palette);

// A binding in the kit's notation as the button's caption: each keystroke's captions joined by "+" (run
// together on Mac), keystrokes separated by a blank.
std::string key_caption_text(std::string_view binding, theme::Platform platform);

// The colours a control paints with in its current state.
struct Face {
    theme::Hsla background, text, border;
};
// A button scheme's colours for the control's hover, press and focus.
Face face_of(ButtonVariant variant, const Pressable& control);

class Button : public Pressable {
    Q_OBJECT
  public:
    Button(std::string_view id, QString label, QWidget* parent = nullptr);

    void set_label(QString label);
    void set_variant(ButtonVariant variant);
    void set_size(Size size);
    void set_icon(std::optional<primitives::IconName> icon);
    void set_trailing_icon(std::optional<primitives::IconName> icon);
    // A binding text ("secondary-s"); empty for none.
    void set_shortcut(std::string binding);
    void set_group_position(GroupPosition position);
    void set_disabled(bool disabled);
    void set_loading(bool loading);
    void set_full_width(bool full);

    const QString& label() const { return label_; }
    bool loading() const { return loading_; }
    // The caption drawn after the label; empty without a shortcut.
    QString shortcut_caption() const;
    Face face() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void refresh();
    void place_spinner();
    int padding() const;
    qreal content_width() const;

    QString label_;
    ButtonVariant variant_ = ButtonVariant::Secondary;
    Size size_ = Size::Medium;
    std::optional<primitives::IconName> icon_, trailing_icon_;
    std::string shortcut_;
    GroupPosition group_ = GroupPosition::Alone;
    bool disabled_ = false;
    bool loading_ = false;
    bool full_width_ = false;
    motion::Spinner* spinner_ = nullptr;
    std::optional<theme::Hsla> spinner_color_;
};

}  // namespace vorn_widgets::buttons
