/*
 * Implements a toggle that paints the value its owner gave it and asks for the opposite on a
 * click. The base class turns mouse and key input into on_click, which logs and emits but leaves
 * the stored value alone; the new look comes once the owner calls set_selected. Colours are worked
 * out on demand from theme, selection, hover and focus, so painting and the public getters agree.
 * sizeHint and paintEvent measure with the same font, icon size and gap and have to change
 * together.
 */
#include "vorn-widgets/buttons/group.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"

namespace vorn_widgets::buttons {

namespace {
QFont toggle_font(Size size) { return ui_font(text_px(size), QFont::Medium); }
}  // namespace

ToggleButton::ToggleButton(std::string_view id, std::string key, std::optional<QString> label,
                           std::optional<primitives::IconName> icon, QWidget* parent)
    : Pressable(parent), key_(std::move(key)), label_(std::move(label)), icon_(icon) {
    // The message reads key_, since the parameter has already been moved from.
    if (!label_ && !icon_) vorn::contract_stop("toggle " + key_ + " needs a label or an icon");
    vorn_qt::ids::set_id(this, id);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh_name();
}

void ToggleButton::set_tooltip(std::optional<QString> tooltip) {
    tooltip_ = std::move(tooltip);
    primitives::attach_tooltip(this, tooltip_.value_or(QString()));
    // The tooltip is the second choice for the accessible name, so a new one can change it.
    refresh_name();
}

void ToggleButton::set_size(Size size) {
    size_ = size;
    updateGeometry();
    update();
}

void ToggleButton::set_selected(bool selected) {
    // Set again at every refresh of a pane: only a change paints the pane again.
    if (selected == selected_) return;
    selected_ = selected;
    // Both states use the same font weight, so the size hint still holds and a repaint is enough.
    update();
}

void ToggleButton::set_disabled(bool disabled) { set_mode(disabled ? Mode::Disabled : Mode::Active); }

void ToggleButton::refresh_name() {
    setAccessibleName(label_ ? *label_ : tooltip_ ? *tooltip_ : QString::fromStdString(key_));
}

void ToggleButton::a11y_state(QAccessible::State& s) const {
    s.checkable = true;
    s.checked = selected_;
}

void ToggleButton::on_click() {
    const bool next = !selected_;
    vorn_platform::logging::info("vorn_widgets::buttons::group", "toggle {}: {}", key_, next);
    Q_EMIT toggled(next);
}

theme::Hsla ToggleButton::background() const {
    const auto& pal = th().palette;
    // Selection is tested before hover, so a selected toggle does not change under the pointer.
    if (selected_) return pal.active;
    return hovered() ? pal.hover : theme::Hsla{};
}

theme::Hsla ToggleButton::text_color() const { return selected_ ? th().palette.fg : th().palette.fg_muted; }

theme::Hsla ToggleButton::border_color() const {
    // The default colour has zero alpha, for which paint_box skips the border altogether.
    return hasFocus() && mode() == Mode::Active ? th().palette.focus : theme::Hsla{};
}

QSize ToggleButton::sizeHint() const {
    const int h = control_height(size_, th().density);
    qreal w = 0;
    if (icon_) w += primitives::icon_px(icon_size(size_)) * th().text_scale;
    if (label_) {
        if (icon_) w += gap;
        w += QFontMetricsF(toggle_font(size_)).horizontalAdvance(*label_) +
             2 * side_padding(size_, th().density);
    }
    // Padding is added with a label only, so a lone icon is narrower than the height and the
    // height becomes the width: 24 by 24 for the small size at regular density.
    return {std::max(h, static_cast<int>(std::ceil(w)) + 2), h};
}

void ToggleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (mode() == Mode::Disabled) p.setOpacity(disabled_opacity);
    BoxLook look;
    look.background = background();
    look.border = border_color();
    look.radius = 6 * th().radius_scale;
    paint_box(p, QRectF(rect()), look);
    const QColor ink = text_color().qcolor();
    const qreal side = primitives::icon_px(icon_size(size_)) * th().text_scale;
    QFontMetricsF m(toggle_font(size_));
    const qreal content =
        (icon_ ? side : 0) + (icon_ && label_ ? gap : 0) + (label_ ? m.horizontalAdvance(*label_) : 0);
    // Icon, gap and label are centred as one block: 60 px of content in a width of 100 starts at
    // 20.
    qreal x = (width() - content) / 2;
    if (icon_) {
        const int px = static_cast<int>(std::lround(side));
        p.drawPixmap(QPointF(std::round(x), std::round((height() - px) / 2.0)),
                     primitives::icon_pixmap(primitives::icon_path(*icon_), px, devicePixelRatioF(), ink));
        x += side + gap;
    }
    if (label_) {
        p.setFont(toggle_font(size_));
        p.setPen(ink);
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, *label_);
    }
}

}  // namespace vorn_widgets::buttons
