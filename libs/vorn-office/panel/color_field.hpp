#pragma once
// The properties pane's colour field: the swatch "{id}-swatch" of the current colour, labelled "#RRGGBB",
// or transparent and labelled with a text such as "Automatic", or "Mixed" (with a note beside it); a click on
// the swatch opens "{id}-popover" with the ten palette colours in 5 columns and, when the caller gives a
// clear label, a "{id}-clear" button. A picked colour runs the command with its 24-bit value as decimal text.
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "vorn-office/panel/command_state.hpp"
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::overlays {
class Popover;
}
namespace vorn_widgets::forms::color::swatch {
class ColorSwatch;
}

namespace vorn_office::panel {

// Black, grey, red, orange, yellow, green, cyan, blue, purple, white.
inline constexpr std::array<std::uint32_t, 10> kPanelPalette = {
    0x000000, 0x808080, 0xFF0000, 0xFF8000, 0xFFFF00, 0x00A933, 0x00FFFF, 0x2A6099, 0x800080, 0xFFFFFF};

struct ColorKey {
    std::string key;  // an i18n key ("office.props.automatic")
};
struct ColorMixed {};
using ColorValue = std::variant<ColorKey, ColorMixed, std::uint32_t>;

// A 24-bit RGB value as the swatch colour.
vorn_widgets::theme::Hsla color_of(std::uint32_t rgb);
// "#" and six upper-case hex digits.
QString color_text(std::uint32_t rgb);
// The command argument for a colour the palette handed back; one that is not among the ten stops the
// program ("the palette hands back its own colors").
std::string palette_pick_value(const vorn_widgets::theme::Hsla& picked);

struct ClearAction {
    QString label;
    std::function<void()> run;
};

class ColorField : public QWidget {
  public:
    ColorField(PanelContext& pane, std::string id, ColorValue value, std::optional<ClearAction> clear,
               QWidget* parent = nullptr);
    void set_value(ColorValue value);
    vorn_widgets::overlays::Popover* popover() const { return popover_; }
    // The swatch's label.
    QString shown_text() const;
    vorn_widgets::forms::color::swatch::ColorSwatch* swatch() const { return swatch_; }

  private:
    QWidget* build_popover(std::function<void()> close);
    void refresh_trigger();

    PanelContext& pane_;
    std::string id_;
    ColorValue value_;
    std::optional<ClearAction> clear_;
    vorn_widgets::overlays::Popover* popover_;
    vorn_widgets::forms::color::swatch::ColorSwatch* swatch_ = nullptr;
    QWidget* note_ = nullptr;  // "Mixed", for a mixed selection
    QString shown_;
};

}  // namespace vorn_office::panel
