/*
 * Implements the push button's colours, measuring and painting. Setters store a value and ask for
 * a new layout or repaint; those that change the mode, the size policy or the spinner go through
 * refresh, which brings all three in line with the stored flags. sizeHint and paintEvent share
 * content_width, so the width asked for is the width the content needs. Colours come from
 * button_colors through face_of, which reads the theme at each call, so a theme change needs no
 * stored colours updated. The spinner is a child widget that exists only while loading_ is set.
 */
#include "vorn-widgets/buttons/button.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/motion/spinner.hpp"
#include "vorn-widgets/theme/color.hpp"
#include "vorn-widgets/typography/keys.hpp"

namespace vorn_widgets::buttons {

namespace {

constexpr qreal caption_padding = 4;
const theme::Hsla transparent{};

QFont label_font(Size size) { return ui_font(text_px(size), QFont::Medium); }
QFont caption_font(Size size) { return ui_font(text_px(size), QFont::Normal); }

}  // namespace

// Text has one colour for every state; only the background has hover and pressed forms. Fields are
// filled by position, so the order background, hover, pressed, text, border must match
// ButtonColors.
ButtonColors button_colors(ButtonVariant variant, const theme::Palette& c) {
    using theme::mix;
    switch (variant) {
        case ButtonVariant::Primary:
            return {c.accent, c.accent_hover, mix(c.accent_hover, c.on_accent, 0.12f), c.on_accent,
                    transparent};
        case ButtonVariant::Secondary:
            return {c.surface, c.hover, c.active, c.fg, c.border};
        case ButtonVariant::Outlined:
            return {transparent, c.hover, c.active, c.fg, c.border_strong};
        case ButtonVariant::Ghost:
            return {transparent, c.hover, c.active, c.fg, transparent};
        case ButtonVariant::Subtle:
            // Subtle begins one step further than Ghost: it rests on the hover colour and hovers
            // on the active one, so its pressed colour has to be mixed beyond active.
            return {c.hover, c.active, mix(c.active, c.border_strong, 0.5f), c.fg, transparent};
        case ButtonVariant::Success:
            return {c.success, mix(c.success, c.fg, 0.14f), mix(c.success, c.fg, 0.24f), c.on_accent,
                    transparent};
        case ButtonVariant::Danger:
            return {c.danger, mix(c.danger, c.fg, 0.14f), mix(c.danger, c.fg, 0.24f), c.on_accent,
                    transparent};
        case ButtonVariant::Link:
            return {transparent, transparent, transparent, c.link, transparent};
    }
    // Reached only by a value outside the eight variants; it keeps the function defined with
    // default colours. The switch has no default label, so compilers can warn when a new variant
    // is not handled.
    return {};
}

// Pressed outranks hovered, since a pressed control is normally under the pointer as well. Focus
// replaces the border even in variants whose border is transparent, so keyboard focus shows on a
// Ghost or Link button too; a disabled control never gets it.
Face face_of(ButtonVariant variant, const Pressable& control) {
    const auto& pal = th().palette;
    const auto c = button_colors(variant, pal);
    Face f{c.background, c.text, c.border};
    if (control.pressed())
        f.background = c.pressed_background;
    else if (control.hovered())
        f.background = c.hover_background;
    if (control.hasFocus() && control.mode() != Pressable::Mode::Disabled) f.border = pal.focus;
    return f;
}

// The blank goes in front of each keystroke but the first: on Linux "ctrl-k ctrl-s" becomes
// "Ctrl+K", then "Ctrl+K Ctrl+S". A binding that splits into nothing gives an empty text.
std::string key_caption_text(std::string_view binding, theme::Platform platform) {
    std::string out;
    for (const auto& ks : typography::keys::split(binding, platform)) {
        if (!out.empty()) out += ' ';
        out += typography::keys::single_line(ks, platform);
    }
    return out;
}

Button::Button(std::string_view id, QString label, QWidget* parent) : Pressable(parent) {
    vorn_qt::ids::set_id(this, id);
    set_label(std::move(label));
    // Applies the mode and the size policy once at the start; later they change only through
    // refresh.
    refresh();
}

void Button::set_label(QString label) {
    label_ = std::move(label);
    // The accessible name follows the label alone; the shortcut caption is not part of it.
    setAccessibleName(label_);
    updateGeometry();
    update();
}

void Button::set_variant(ButtonVariant variant) {
    variant_ = variant;
    updateGeometry();
    update();
}

void Button::set_size(Size size) {
    size_ = size;
    // A spinner takes its size step at construction, so it is dropped here and refresh builds one
    // of the new size if the button is still loading. Forgetting the colour makes the next paint
    // colour the new spinner.
    delete spinner_;
    spinner_ = nullptr;
    spinner_color_.reset();
    refresh();
}

void Button::set_icon(std::optional<primitives::IconName> icon) {
    icon_ = icon;
    updateGeometry();
    update();
}

void Button::set_trailing_icon(std::optional<primitives::IconName> icon) {
    trailing_icon_ = icon;
    updateGeometry();
    update();
}

void Button::set_shortcut(std::string binding) {
    shortcut_ = std::move(binding);
    updateGeometry();
    update();
}

void Button::set_group_position(GroupPosition position) {
    group_ = position;
    // Only a repaint is needed: the group position changes corners and the left border, never the
    // size hint.
    update();
}

// Set again with every refresh of a pane: only a change lays the button out again.
void Button::set_disabled(bool disabled) {
    if (disabled == disabled_) return;
    disabled_ = disabled;
    refresh();
}

void Button::set_loading(bool loading) {
    loading_ = loading;
    refresh();
}

void Button::set_full_width(bool full) {
    full_width_ = full;
    refresh();
}

void Button::refresh() {
    // Disabled wins over loading for the mode, but the spinner below depends on loading_ alone, so
    // a disabled button that is loading still shows it.
    set_mode(disabled_ ? Mode::Disabled : loading_ ? Mode::Busy : Mode::Active);
    // Maximum keeps a layout from stretching the button beyond its size hint but lets it shrink;
    // Expanding takes the free width of the row. The height is fixed in both cases.
    setSizePolicy(full_width_ ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    if (loading_ && !spinner_) {
        // The spinner's size step is the button's: 12, 14 or 16 px.
        spinner_ = new motion::Spinner("spinner", motion::SpinnerKind::Ring,
                                       static_cast<motion::SpinnerSize>(size_), this);
        // Without this the child would take the pointer events over the middle of the button,
        // which should reach the button itself.
        spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Loading leaves the button's size as it was, so no resize event can be counted on to
        // place the new spinner.
        place_spinner();
        spinner_->show();
    } else if (!loading_ && spinner_) {
        delete spinner_;
        spinner_ = nullptr;
        spinner_color_.reset();
    }
    updateGeometry();
    update();
}

// Centres the spinner in whole pixels: a 14 px spinner in an 80 by 28 button lands at (33, 7).
// Resize events also arrive without a spinner, hence the early return.
void Button::place_spinner() {
    if (!spinner_) return;
    const QSize side = spinner_->sizeHint();
    spinner_->setGeometry(QRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side));
}

void Button::resizeEvent(QResizeEvent*) { place_spinner(); }

// Worked out from the theme's platform at each call, so nothing stale remains after the platform
// changes.
QString Button::shortcut_caption() const {
    if (shortcut_.empty()) return {};
    return QString::fromStdString(key_caption_text(shortcut_, th().platform));
}

int Button::padding() const {
    return variant_ == ButtonVariant::Link ? 0 : side_padding(size_, th().density);
}

// Sums the pieces present and puts one gap between neighbours: icon, label and caption make three
// pieces and two gaps. With no pieces the max keeps the gap count at 0 instead of -1. The order
// and widths must match what paintEvent draws.
qreal Button::content_width() const {
    qreal w = 0;
    int pieces = 0;
    auto add = [&](qreal piece) {
        w += piece;
        ++pieces;
    };
    if (icon_) add(icon_side(size_));
    if (!label_.isEmpty()) add(QFontMetricsF(label_font(size_)).horizontalAdvance(label_));
    if (trailing_icon_) add(icon_side(size_));
    if (!shortcut_.empty())
        add(caption_padding + QFontMetricsF(caption_font(size_)).horizontalAdvance(shortcut_caption()));
    return w + gap * std::max(0, pieces - 1);
}

QSize Button::sizeHint() const {
    // Rounded up so that a fraction of a pixel does not cost the label its last letter. Content of
    // 61.2 with a padding of 12 gives 62 + 2 * 13 = 88, the extra 1 on each side being the border.
    const int w = static_cast<int>(std::ceil(content_width())) + 2 * (padding() + 1);
    return {w, control_height(size_, th().density)};
}

// Leaves out the content, so a layout may squeeze the button down to its paddings and borders
// while the label is elided.
QSize Button::minimumSizeHint() const { return {2 * (padding() + 1), control_height(size_, th().density)}; }

Face Button::face() const { return face_of(variant_, *this); }

void Button::paintEvent(QPaintEvent*) {
    const Face f = face();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (mode() == Mode::Disabled) p.setOpacity(disabled_opacity);
    // Alone keeps the default corners. In a strip only the outer ends are rounded: First on its
    // left side, Last on its right.
    Corners corners;
    switch (group_) {
        case GroupPosition::First:
            corners = {true, false, false, true};
            break;
        case GroupPosition::Middle:
            corners = {false, false, false, false};
            break;
        case GroupPosition::Last:
            corners = {false, true, true, false};
            break;
        case GroupPosition::Alone:
            break;
    }
    // Middle and Last leave out their left border, because the neighbour's right border already
    // marks the seam.
    const bool left_border = group_ == GroupPosition::First || group_ == GroupPosition::Alone;
    paint_box(p, QRectF(rect()), {f.background, f.border, 6 * th().radius_scale, corners, 1, left_border});
    // An empty spinner_color_ differs from every colour, so a new spinner is coloured at its first
    // paint; after that only a changed text colour is passed on.
    if (spinner_) {
        // The content stays laid out but hidden, so the button keeps its size under the spinner.
        if (spinner_color_ != f.text) {
            spinner_color_ = f.text;
            spinner_->set_color(f.text);
        }
        return;
    }

    const int pad = padding() + 1;
    const QRectF inner = QRectF(rect()).adjusted(pad, 0, -pad, 0);
    // Content wider than the room is cut to it, which makes the offset below 0 and starts drawing
    // at the left padding. Content of 60 in a room of 100 starts 20 in.
    const qreal total = std::min(content_width(), inner.width());
    qreal x = inner.left() + (inner.width() - total) / 2;
    const qreal mid = height() / 2.0;
    const qreal side = icon_side(size_);
    auto draw_icon = [&](primitives::IconName icon) {
        // The pixmap needs whole pixels, but x advances by the unrounded side so that positions
        // agree with content_width.
        const int px = static_cast<int>(std::lround(side));
        p.drawPixmap(
            QPointF(x, mid - px / 2.0),
            primitives::icon_pixmap(primitives::icon_path(icon), px, devicePixelRatioF(), f.text.qcolor()));
        x += side + gap;
    };
    if (icon_) draw_icon(*icon_);
    // The label takes what the icons and the caption leave and ends in an ellipsis when that is too little.
    qreal fixed = 0;
    // Each piece besides the label brings one gap, which is exactly the n - 1 gaps of
    // content_width. With enough room, total - fixed is therefore the label's full width.
    if (icon_) fixed += side + gap;
    if (trailing_icon_) fixed += side + gap;
    QFontMetricsF caption_metrics(caption_font(size_));
    const QString caption = shortcut_caption();
    if (!caption.isEmpty()) fixed += caption_padding + caption_metrics.horizontalAdvance(caption) + gap;
    if (!label_.isEmpty()) {
        QFont font = label_font(size_);
        if (variant_ == ButtonVariant::Link && hovered()) font.setUnderline(true);
        p.setFont(font);
        p.setPen(f.text.qcolor());
        // In a very narrow button the icons and caption alone can exceed the total; the room must
        // not go negative.
        const qreal room = std::max(0.0, total - fixed);
        const QString shown = QFontMetricsF(font).elidedText(label_, Qt::ElideRight, room);
        const qreal w = QFontMetricsF(font).horizontalAdvance(shown);
        // The spare pixel keeps rounding from clipping the last glyph; x moves on by the measured
        // width only.
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += w + gap;
    }
    if (trailing_icon_) draw_icon(*trailing_icon_);
    if (!caption.isEmpty()) {
        p.setFont(caption_font(size_));
        p.setPen(f.text.alpha(0.55f).qcolor());
        // The caption follows straight after the label or icon instead of sitting at the right
        // edge. The extra padding was counted in content_width and in fixed, so all three places
        // must change together.
        x += caption_padding;
        p.drawText(QRectF(x, 0, caption_metrics.horizontalAdvance(caption) + 1, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, caption);
    }
}

}  // namespace vorn_widgets::buttons
