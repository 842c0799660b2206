/*
 * Shows the current choice in a button-like control and opens a list of options beside it, worked
 * by mouse or keyboard. Setters that change what is shown store the new state and call `refresh`
 * for the control itself; `sync_list` then brings the popup in line with the open flag, the
 * options and the highlight. Picking a row closes the list and emits `changed` but leaves `value_`
 * alone, so the owner must answer with `set_value` for the new choice to appear. The highlight is
 * separate from the value and starts from `default_index` at each opening by press or key.
 */
#include "vorn-widgets/forms/select.hpp"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/data_display/avatar.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_widgets::forms {

namespace {
constexpr const char* target = "vorn_widgets::forms::select";
// The gap and the avatar's side enter the sums in `sizeHint`, `resizeEvent` and `paintEvent`,
// which must agree or the avatar and the text would overlap. Icons follow the text scale; the
// avatar keeps its 20 px.
constexpr qreal select_gap = 8;
constexpr int select_avatar_side = 20;
qreal medium_icon() { return primitives::icon_px(primitives::IconSize::Medium) * th().text_scale; }
qreal chevron_side() { return primitives::icon_px(primitives::IconSize::Small) * th().text_scale; }

// The arrow, Home and End names are those `option_step` understands. An empty result means the
// select has no use for the key.
std::string key_name(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Up:
            return "up";
        case Qt::Key_Down:
            return "down";
        case Qt::Key_Home:
            return "home";
        case Qt::Key_End:
            return "end";
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return "enter";
        case Qt::Key_Space:
            return "space";
        case Qt::Key_Escape:
            return "escape";
        default:
            return {};
    }
}
}  // namespace

Select::Select(std::string_view id, std::vector<SelectOption> options, QWidget* parent)
    : Pressable(parent), options_(std::move(options)) {
    vorn_qt::ids::set_id(this, id);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
}

// An enabled select must have at least one option, which `option_step` relies on too. It is tested
// on showing and on changes while visible, so a select may be built empty and filled before it
// appears; a disabled one may stay empty.
void Select::check_contract() const {
    if (!disabled_ && options_.empty())
        vorn::contract_stop("select " + vorn_qt::ids::debug_id(this).toStdString() + " has no choices");
}

// The panes set every field's choices and value again at each refresh: only a change lays the field out
// again, since a new geometry lays out the whole pane around it.
void Select::set_options(std::vector<SelectOption> options) {
    if (options == options_) return;
    options_ = std::move(options);
    // Options that shrank under the highlight: back to the default row.
    if (highlighted_ >= options_.size()) highlighted_ = default_index();
    if (isVisible()) check_contract();
    refresh();
    sync_list(true);
}

void Select::set_value(std::optional<QString> value) {
    if (value == value_) return;
    value_ = std::move(value);
    refresh();
    // The options are the same, but the check mark moves to another row, so the rows count as
    // changed.
    sync_list(true);
}

void Select::set_placeholder(std::optional<QString> placeholder) {
    if (placeholder == placeholder_) return;
    placeholder_ = std::move(placeholder);
    update();
}

void Select::set_label(std::optional<QString> label) { setAccessibleName(label.value_or(QString())); }

void Select::set_disabled(bool disabled) {
    const bool changed = disabled != disabled_;
    disabled_ = disabled;
    // A disabled select shows no list; its picker keeps the open flag, and the blur rule closes it later.
    if (disabled_) list_.drop();
    if (isVisible()) check_contract();
    if (changed) refresh();
    // `focusOutEvent` ignores a disabled select, so one that lost focus in that time still has its
    // open flag set; it is closed here once enabled again.
    if (!disabled_ && open_ && !hasFocus()) {
        vorn_platform::logging::info(target, "list {}: closed on blur",
                                     vorn_qt::ids::debug_id(this).toStdString());
        set_open(false);
    }
}

void Select::set_size(buttons::Size size) {
    size_ = size;
    refresh();
}

// Brings everything derived from options, value, size and the disabled flag up to date: mode,
// avatar, geometry and painting. The avatar is built anew each time rather than compared.
void Select::refresh() {
    set_mode(disabled_ ? Mode::Disabled : Mode::Active);
    // A press on the trigger also gives it keyboard focus.
    if (!disabled_) setFocusPolicy(Qt::StrongFocus);
    const SelectOption* m = matched();
    const bool wants_avatar = m && m->avatar;
    delete avatar_;
    avatar_ = nullptr;
    if (wants_avatar) {
        auto* a = new data_display::avatar::Avatar("avatar", *m->avatar, this);
        a->set_size(data_display::avatar::AvatarSize::XSmall);
        // Presses on the avatar go through to the select, so they open the list like presses
        // elsewhere on it.
        a->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        a->show();
        avatar_ = a;
    }
    // Called directly to place the new avatar, because Qt sends no resize event while the size
    // stays the same. The handler does not use its argument, so null will do.
    resizeEvent(nullptr);
    updateGeometry();
    update();
}

// The first option with the current value, or null when there is no value or no option has it. The
// pointer goes into `options_` and is valid until the options are replaced.
const SelectOption* Select::matched() const {
    if (!value_) return nullptr;
    for (const auto& o : options_)
        if (o.value == *value_) return &o;
    return nullptr;
}

// The row highlighted on opening: the current value's, even if disabled, else the first enabled
// one. With a disabled first option and no value that is 1; with three options all disabled it is
// 2, the last. An empty list gives 0, which is no valid index.
std::size_t Select::default_index() const {
    if (value_)
        for (std::size_t i = 0; i < options_.size(); ++i)
            if (options_[i].value == *value_) return i;
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (!options_[i].disabled) return i;
    return options_.empty() ? 0 : options_.size() - 1;
}

QString Select::shown_text() const {
    if (const auto* m = matched()) return m->label;
    return placeholder_ ? *placeholder_ : i18n::tr("select.placeholder");
}

theme::Hsla Select::text_color() const {
    const auto& c = th().palette;
    if (disabled_) return c.fg_disabled;
    return matched() ? c.fg : c.fg_subtle;
}

// The placeholder is not reported as a value: without a matching option this is empty, although
// the control shows text.
QString Select::a11y_value() const {
    const auto* m = matched();
    return m ? m->label : QString();
}

void Select::a11y_state(QAccessible::State& s) const {
    s.expandable = true;
    s.expanded = open_ && !disabled_;
}

QFont Select::font() const { return buttons::ui_font(buttons::text_px(size_), QFont::Normal); }

// Adds up the same parts as `paintEvent`, so at this width the text fits without an ellipsis;
// rounding down could leave it a fraction short.
QSize Select::sizeHint() const {
    const int pad = buttons::side_padding(size_, th().density) + 1;
    qreal w = 2 * pad + chevron_side() + select_gap;
    const SelectOption* m = matched();
    if (m && m->icon) w += medium_icon() + select_gap;
    if (m && m->avatar) w += select_avatar_side + select_gap;
    w += QFontMetricsF(font()).horizontalAdvance(shown_text());
    return {static_cast<int>(std::ceil(w)), buttons::control_height(size_, th().density)};
}

// Leaves out the text, the icon and the avatar: a narrow select shortens its text with an ellipsis
// instead of forcing the layout wider.
QSize Select::minimumSizeHint() const {
    const int pad = buttons::side_padding(size_, th().density) + 1;
    return {2 * pad + static_cast<int>(std::ceil(chevron_side())),
            buttons::control_height(size_, th().density)};
}

void Select::resizeEvent(QResizeEvent*) {
    if (!avatar_) return;
    const SelectOption* m = matched();
    qreal x = buttons::side_padding(size_, th().density) + 1;
    if (m && m->icon) x += medium_icon() + select_gap;
    avatar_->setGeometry(static_cast<int>(x), (height() - select_avatar_side) / 2, select_avatar_side,
                         select_avatar_side);
}

void Select::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    buttons::BoxLook look;
    look.background = disabled_ ? pal.sunken : pal.surface;
    look.border = hasFocus() && !disabled_ ? pal.focus : pal.border_strong;
    look.radius = 6 * th().radius_scale;
    buttons::paint_box(p, QRectF(rect()), look);
    const SelectOption* m = matched();
    const qreal pad = buttons::side_padding(size_, th().density) + 1;
    qreal x = pad;
    const qreal mid = height() / 2.0;
    // Rounds size and position to whole pixels so the pixmap is not smeared across two: a 16 px
    // icon in a 32 px high control starts at 8.
    auto draw_icon = [&](primitives::IconName icon, qreal side, qreal at, const QColor& color) {
        const int px = static_cast<int>(std::lround(side));
        p.drawPixmap(QPointF(std::round(at), std::round(mid - px / 2.0)),
                     primitives::icon_pixmap(primitives::icon_path(icon), px, devicePixelRatioF(), color));
    };
    if (m && m->icon) {
        draw_icon(*m->icon, medium_icon(), x, pal.fg_muted.qcolor());
        x += medium_icon() + select_gap;
    }
    // Leaves room only; the avatar is a child widget that paints itself.
    if (m && m->avatar) x += select_avatar_side + select_gap;
    const qreal chevron_x = width() - pad - chevron_side();
    const QFont f = font();
    p.setFont(f);
    p.setPen(text_color().qcolor());
    // Zero when the control is too narrow for any text, as a negative width makes no sense to the
    // ellipsis or the rectangle.
    const qreal room = std::max(0.0, chevron_x - select_gap - x);
    p.drawText(QRectF(x, 0, room + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(f).elidedText(shown_text(), Qt::ElideRight, room));
    draw_icon(primitives::IconName::ChevronsUpDown, chevron_side(), chevron_x, pal.fg_subtle.qcolor());
}

void Select::set_open(bool open) {
    open_ = open;
    sync_list();
    update();
}

// Builds, updates or removes the raised list to match the picker.
void Select::sync_list(bool rows_changed) {
    if (!open_ || disabled_) return list_.drop();
    const SelectOption* m = matched();
    // `matched` and `default_index` both take the first option with the value, so this is the
    // matched one. Without a match the list is empty and no row is checked.
    const QStringList checked = m ? QStringList{options_[default_index()].value} : QStringList{};
    list_.show(
        this, options_, checked, highlighted_, rows_changed, [this](std::size_t i) { pick(i); },
        [this] { set_open(false); });
}

void Select::pick(std::size_t index) {
    // A copy, because a slot on `changed` may call `set_options` and replace the vector while the
    // signal is still being delivered.
    const SelectOption option = options_[index];
    // Returns before anything changes, so choosing a disabled row leaves the list open.
    if (option.disabled) return;
    highlighted_ = index;
    // Closed before the signal, so a slot that sets the value or the options finds no open list to
    // rebuild.
    set_open(false);
    if (logs_picks_)
        vorn_platform::logging::info(target, "select {}: {}", vorn_qt::ids::debug_id(this).toStdString(),
                                     option.value.toStdString());
    Q_EMIT changed(option);
}

void Select::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || disabled_) return QWidget::mousePressEvent(e);
    highlighted_ = default_index();
    // The list does not report presses on its trigger as outside presses, so a press on an open
    // select closes it here once instead of closing and opening it again.
    set_open(!open_);
}

void Select::keyPressEvent(QKeyEvent* e) {
    const std::string key = key_name(e);
    if (disabled_ || key.empty()) return QWidget::keyPressEvent(e);
    if (open_) {
        // Gives nothing for Enter, Space and Escape, which are handled below.
        if (auto step = option_step(key, options_, highlighted_)) {
            highlighted_ = *step;
            sync_list();
            return;
        }
        if (key == "enter" || key == "space") return pick(highlighted_);
        if (key == "escape") return set_open(false);
        return QWidget::keyPressEvent(e);
    }
    // The opening key does no more than open: the first Down shows the list with the default row
    // highlighted, and the next one moves. Home, End and Escape go on to the parent while the list
    // is closed.
    if (key == "up" || key == "down" || key == "enter" || key == "space") {
        highlighted_ = default_index();
        set_open(true);
        return;
    }
    QWidget::keyPressEvent(e);
}

void Select::focusOutEvent(QFocusEvent* e) {
    Pressable::focusOutEvent(e);
    // A press on a row leaves the keyboard focus here, so picking with the mouse does not close
    // the list before the pick arrives. While disabled the flag stays, and `set_disabled` settles
    // it later.
    if (open_ && !disabled_) {
        vorn_platform::logging::info(target, "list {}: closed on blur",
                                     vorn_qt::ids::debug_id(this).toStdString());
        set_open(false);
    }
}

void Select::showEvent(QShowEvent* e) {
    check_contract();
    Pressable::showEvent(e);
}

}  // namespace vorn_widgets::forms
