/*
 * Shows a row of menu titles that share one menu::Open and one panel. A press, a hover while a
 * menu is open, or a key leads to open_title, which selects the title, converts its menu to rows,
 * hands them to the panel and opens it at the title's bounds. Keys the open panel does not use
 * come back through bar_key, so left and right also work from inside a menu. The open menu's
 * changed signal repaints the titles, whose ring and background are read from the bar's state
 * while painting.
 */
#include "vorn-widgets/menus/bar.hpp"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "vorn-qt/actions.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/menus/captions.hpp"
#include "vorn-widgets/menus/panel.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::menus::bar {

namespace {


// Position relative to the window's top left corner, not to the parent or the screen.
menu::Bounds bounds_of(const QWidget* w) {
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    return {static_cast<float>(at.x()), static_cast<float>(at.y()), static_cast<float>(w->width()),
            static_cast<float>(w->height())};
}

}  // namespace

// Calls itself for nested menus, so the whole tree is converted at once. The window is passed down
// to look up each action's key binding.
model::Menu convert_menu(const AppMenu& menu, const QWidget* window) {
    model::Menu out;
    for (const auto& item : menu.items) {
        if (std::holds_alternative<MenuSeparator>(item.value)) {
            out.separator();
        } else if (const auto* sub = std::get_if<AppMenu>(&item.value)) {
            out.item(model::Row(sub->name).set_kind(model::Submenu{convert_menu(*sub, window)}));
        } else if (const auto* os = std::get_if<OsMenu>(&item.value)) {
            // Shown by name, but it cannot be chosen and opens nothing.
            out.item(model::Row(os->name).set_unavailable(true));
        } else {
            const auto& action = std::get<MenuAction>(item.value);
            model::Row row(action.name);
            row.set_action(action.action);
            row.set_unavailable(action.disabled);
            if (action.tip) row.set_tip(*action.tip);
            if (auto caption = model::binding_caption(window, action.action))
                row.set_caption(std::move(*caption));
            out.item(std::move(row));
        }
    }
    return out;
}

// ---- title

Title::Title(MenuBar* bar, std::size_t index, QString name)
    : QWidget(bar), bar_(bar), index_(index), name_(name) {
    vorn_qt::ids::set_id(this, vorn_qt::ids::indexed("title", index).toStdString());
    primitives::set_accessible_role(this, QAccessible::MenuItem);
    setAccessibleName(name_);
    setFont(buttons::ui_font(12, QFont::Normal));
    setAttribute(Qt::WA_Hover);
}

// The ring and the open state exclude each other: while a menu is open, the selected title shows
// its background instead.
bool Title::shows_ring() const {
    return index_ == bar_->selected() && bar_->focused() && !bar_->open_->is_open();
}

bool Title::shows_background() const {
    return (index_ == bar_->selected() && bar_->open_->is_open()) || hovered_;
}

QSize Title::sizeHint() const {
    const int h = 20 + 4 * static_cast<int>(th().density);
    // The 16 px are the 8 px insets on both sides that paintEvent draws with; rounding up keeps
    // the text from being cut by a fraction.
    const qreal w = QFontMetricsF(font()).horizontalAdvance(name_) + 2 * 8;
    return QSize(static_cast<int>(std::ceil(w)), h);
}

void Title::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& pal = th().palette;
    buttons::BoxLook look;
    look.background = shows_background() ? pal.hover : theme::Hsla{};
    look.border = shows_ring() ? pal.focus : theme::Hsla{};
    look.radius = 6 * th().radius_scale;
    buttons::paint_box(p, QRectF(rect()), look);
    p.setPen(pal.fg.qcolor());
    p.drawText(QRectF(rect()).adjusted(8, 0, -8, 0), Qt::AlignCenter, name_);
    // The open menu follows its title when the bar moves.
    const menu::Bounds b = bounds_of(this);
    // A title replaced by set_menus lives until its deferred deletion, and its index may lie past
    // the end of a shorter list.
    if (index_ < bar_->titles_.bounds.size()) bar_->titles_.bounds[index_] = b;
    if (index_ == bar_->selected() && bar_->open_->is_open()) bar_->open_->set_anchor(b);
}

void Title::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();  // the title takes no focus: the focus stays where the menu will hand it back
    // A second press on the open title closes its menu; a press on another title switches to that
    // one.
    if (bar_->open_->is_open() && index_ == bar_->selected())
        bar_->open_->close();
    else
        bar_->open_title(index_, false);
}

void Title::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
    // Hovering switches menus only while one is open, and entering the title already selected does
    // not open it again.
    if (bar_->open_->is_open() && bar_->titles_.selected != index_) bar_->open_title(index_, false);
}

void Title::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

// ---- bar

MenuBar::MenuBar(std::string_view id, std::vector<AppMenu> menus, QWidget* parent)
    : QWidget(parent), open_(new menu::Open(this)) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, QAccessible::MenuBar);
    // A tab stop, but a press on a title leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);  // 0.125 rem
    box->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    panel_ = new menu::MenuPanel(std::string(id), open_, this);
    // The return value tells the panel whether the bar used the key.
    panel_->set_unused_key([this](std::string_view key) { return bar_key(key); });
    connect(open_, &menu::Open::changed, this, [this] {
        for (auto* t : title_widgets_) t->update();
    });
    // Comes last, because it needs the layout, open_ and panel_.
    set_menus(std::move(menus));
}

MenuBar::~MenuBar() = default;

void MenuBar::set_menus(std::vector<AppMenu> menus) {
    menus_ = std::move(menus);
    // Sized before the titles are built, so every new index has a slot.
    titles_.bounds.assign(menus_.size(), menu::Bounds{});
    build_titles();
    // An open menu stays open with the new content of the selected title, or closes if no menus
    // are left.
    if (open_->is_open()) {
        if (menus_.empty())
            open_->close();
        else
            panel_->set_rows(convert_menu(menus_[selected()], window()));
    }
}

void MenuBar::build_titles() {
    // Deferred, so a title whose own event led here still exists when that event returns.
    for (auto* t : title_widgets_) t->deleteLater();
    title_widgets_.clear();
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        auto* t = new Title(this, i, QString::fromStdString(menus_[i].name));
        layout()->addWidget(t);
        title_widgets_.push_back(t);
    }
}

std::size_t MenuBar::selected() const {
    // Cut to the last menu, because titles_.selected is kept when the list shrinks: 4 with three
    // menus gives 2.
    return menus_.empty() ? 0 : std::min(titles_.selected, menus_.size() - 1);
}

menu::Bounds MenuBar::title_bounds(std::size_t index) const { return bounds_of(title_widgets_.at(index)); }

void MenuBar::measure() {
    // Signals only when record_host_bounds returns true. paintEvent calls this and changed updates
    // the titles, so an unconditional signal would request new title paints on every paint of the
    // bar.
    if (open_->record_host_bounds(bounds_of(this), false)) Q_EMIT open_->changed();
}

// Needs a valid index. The bounds are measured here because the title may have moved since its
// last paint, and rows and anchor are in place before open runs.
void MenuBar::open_title(std::size_t index, bool by_keyboard) {
    titles_.selected = index;
    for (auto* t : title_widgets_) t->update();
    titles_.bounds[index] = title_bounds(index);
    measure();
    model::Menu rows = convert_menu(menus_[index], window());
    panel_->set_rows(rows);
    open_->set_anchor(titles_.bounds[index]);
    open_->open(rows, menu::Anchored{}, by_keyboard);
}

bool MenuBar::bar_key(std::string_view key) {
    // Also keeps n from being 0 in the remainders below.
    if (menus_.empty()) return false;
    const std::size_t n = menus_.size();
    const std::size_t e = selected();
    const bool open = open_->is_open();
    if (key == "left" || key == "right") {
        // Wraps at both ends: with three menus, left from 0 gives (0 + 3 - 1) % 3 = 2. Adding n
        // first keeps the unsigned value from going below zero.
        const std::size_t next = key == "left" ? (e + n - 1) % n : (e + 1) % n;
        if (open) {
            open_title(next, true);
        } else {
            // With no menu open, only the selection moves.
            titles_.selected = next;
            for (auto* t : title_widgets_) t->update();
        }
        return true;
    }
    // While a menu is open, the bar takes no keys but left and right.
    if (open) return false;
    if (key == "down") {
        open_title(e, true);
        return true;
    }
    if (key == "enter" || key == "space") {
        // Opens the same menu as down, but without the by_keyboard flag.
        open_title(e, false);
        return true;
    }
    return false;
}

void MenuBar::keyPressEvent(QKeyEvent* event) {
    // The key alone decides: modifiers are not looked at.
    const auto k = vorn_qt::actions::keystroke_of(*event);
    if (k && bar_key(k->key))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// Painting is also when the bar notices a new position in the window, which resizeEvent alone
// would miss.
void MenuBar::paintEvent(QPaintEvent*) { measure(); }

void MenuBar::resizeEvent(QResizeEvent*) { measure(); }

void MenuBar::focusInEvent(QFocusEvent*) {
    // The selected title's ring depends on the bar's focus, so both focus events repaint the
    // titles.
    for (auto* t : title_widgets_) t->update();
}

void MenuBar::focusOutEvent(QFocusEvent*) {
    for (auto* t : title_widgets_) t->update();
}

}  // namespace vorn_widgets::menus::bar
