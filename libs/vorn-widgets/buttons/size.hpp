#pragma once
// The size step shared by the kit's controls and the one table of heights, side paddings and text sizes that
// buttons, toggles, segments and the select trigger read, each adjusted by the theme's density.
#include <cstdint>

#include <QFont>

#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::buttons {

enum class Size : std::uint8_t { Small = 0, Medium = 1, Large = 2 };

// 24, 28, 32 px, less 4 at Compact and plus 4 at Comfortable.
int control_height(Size size, theme::Density density);
// 8, 12, 16 px, less 2 at Compact and plus 2 at Comfortable.
int side_padding(Size size, theme::Density density);
// 12, 13, 14 px before the text scale.
float text_px(Size size);
// The icon step of the same index: Small, Medium, Large.
primitives::IconSize icon_size(Size size);
// That icon's side in px × the text scale.
qreal icon_side(Size size);
// The space between a control's icon, label and trailing icon.
inline constexpr qreal gap = 6;

// The theme's UI font at `px` × the text scale and the given weight.
QFont ui_font(float px, QFont::Weight weight);

}  // namespace vorn_widgets::buttons
