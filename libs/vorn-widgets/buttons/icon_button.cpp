/*
 * Implements a square button that centres one icon on a painted box. The setters store a value and
 * refresh what depends on it: an icon or label renews the accessible name, a size renews layout
 * and pixels. The colours come from face_of, asked again at each paint with the variant and the
 * button itself.
 */
#include "vorn-widgets/buttons/icon_button.hpp"

#include <QPainter>

#include <cmath>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"

namespace vorn_widgets::buttons {

IconButton::IconButton(std::string_view id, primitives::IconName icon, QWidget* parent)
    : Pressable(parent), icon_(icon) {
    vorn_qt::ids::set_id(this, id);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh_name();
}

void IconButton::set_icon(primitives::IconName icon) {
    icon_ = icon;
    refresh_name();
    // The button's size does not depend on which icon it shows, so no new layout is requested.
    update();
}

void IconButton::set_label(std::optional<QString> label) {
    label_ = std::move(label);
    // The tooltip is set whatever the state, so a disabled button still explains itself.
    primitives::attach_tooltip(this, label_.value_or(QString()));
    refresh_name();
}

void IconButton::set_variant(ButtonVariant variant) {
    variant_ = variant;
    update();
}

void IconButton::set_size(Size size) {
    size_ = size;
    updateGeometry();
    update();
}

void IconButton::set_disabled(bool disabled) { set_mode(disabled ? Mode::Disabled : Mode::Active); }

void IconButton::refresh_name() {
    const auto name = primitives::icon_name(icon_);
    // Built from pointer and length, so the icon's name need not end in a null character.
    setAccessibleName(label_ ? *label_ : QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}

QSize IconButton::sizeHint() const {
    const int side = control_height(size_, th().density);
    return {side, side};
}

Face IconButton::face() const { return face_of(variant_, *this); }

void IconButton::paintEvent(QPaintEvent*) {
    const Face f = face();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (mode() == Mode::Disabled) p.setOpacity(disabled_opacity);
    BoxLook look;
    look.background = f.background;
    look.border = f.border;
    look.radius = 6 * th().radius_scale;
    paint_box(p, QRectF(rect()), look);
    // The icon grows with the text scale and is held to whole pixels: 14 px at a scale of 1.25
    // gives 17.5, drawn at 18.
    const int px = static_cast<int>(std::lround(primitives::icon_px(icon_size(size_)) * th().text_scale));
    // Halves round up, so a 15 px icon in a 24 px button starts at 5, not at 4.5.
    const QPointF at(std::round((width() - px) / 2.0), std::round((height() - px) / 2.0));
    p.drawPixmap(
        at, primitives::icon_pixmap(primitives::icon_path(icon_), px, devicePixelRatioF(), f.text.qcolor()));
}

}  // namespace vorn_widgets::buttons
