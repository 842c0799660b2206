/*
 * Derives the controls' heights, paddings, text sizes and fonts by arithmetic on the enum values,
 * so the order of the enumerators matters.
 */
#include "vorn-widgets/buttons/size.hpp"

#include <cmath>

namespace vorn_widgets::buttons {

namespace {
// An ordinal of 1 gives 0 and leaves the base measures unchanged.
int density_step(theme::Density density) { return static_cast<int>(density) - 1; }
}  // namespace

int control_height(Size size, theme::Density density) {
    return 24 + 4 * static_cast<int>(size) + 4 * density_step(density);
}

int side_padding(Size size, theme::Density density) {
    return 8 + 4 * static_cast<int>(size) + 2 * density_step(density);
}

float text_px(Size size) { return 12.0f + static_cast<float>(size); }

primitives::IconSize icon_size(Size size) { return static_cast<primitives::IconSize>(size); }

qreal icon_side(Size size) { return primitives::icon_px(icon_size(size)) * th().text_scale; }

QFont ui_font(float px, QFont::Weight weight) {
    const auto& theme = theme::Theme::global();
    QFont f(QString::fromStdString(theme.ui_font));
    // Rounded to whole pixels, 13 at scale 1.25 becoming 16, and at least 1 because Qt rejects
    // smaller pixel sizes.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px * theme.text_scale))));
    f.setWeight(weight);
    return f;
}

}  // namespace vorn_widgets::buttons
