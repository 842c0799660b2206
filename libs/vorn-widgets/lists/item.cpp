/*
 * Builds list rows and the column that stacks them. The row's setters store a value and, where
 * fonts, colours, cursor or opacity depend on it, run one restyle that derives them all again from
 * the theme; a theme change runs the same restyle. Painting reads the selected, current and hover
 * state directly, so those changes need just a repaint. Mouse, keyboard and accessibility presses
 * end in the same click handler, guarded by clickable(). The column wraps its children in boxes,
 * and its own restyle decides between gaps and rules.
 */
#include "vorn-widgets/lists/item.hpp"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::lists::item {

namespace {


// The row reports selection and availability, and offers the press action, through QAccessible.
class ItemAccessible : public QAccessibleWidget {
  public:
    explicit ItemAccessible(ListItem* item) : QAccessibleWidget(item, QAccessible::ListItem) {}
    // Focused follows the row's current mark, not Qt's keyboard focus, and disabled follows the
    // row's own flag, since the row never calls setEnabled().
    QAccessible::State state() const override {
        auto s = QAccessibleWidget::state();
        auto* item = static_cast<ListItem*>(widget());
        s.selectable = true;
        s.selected = item->is_selected();
        s.focused = item->is_current();
        s.disabled = item->is_disabled();
        return s;
    }
    QStringList actionNames() const override {
        return static_cast<ListItem*>(widget())->clickable() ? QStringList{pressAction()} : QStringList{};
    }
    // Checks clickable() again, because the row may have been disabled or lost its handler after
    // the action names were read.
    void doAction(const QString& name) override {
        auto* item = static_cast<ListItem*>(widget());
        if (name == pressAction() && item->clickable()) item->press();
    }
};

// Returning null for other objects lets Qt go on to its other factories.
QAccessibleInterface* item_factory(const QString&, QObject* object) {
    if (auto* item = qobject_cast<ListItem*>(object)) return new ItemAccessible(item);
    return nullptr;
}

void set_text_style(QLabel* l, float px, QFont::Weight weight, theme::Hsla color, bool struck = false) {
    QFont f = buttons::ui_font(px, weight);
    f.setStrikeOut(struck);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color.qcolor());
    l->setPalette(p);
    // Line height 1.4: the extra leading split above and below the line.
    const int lead = std::max(0, int(std::lround(1.4 * px * th().text_scale)) - QFontMetrics(f).height());
    l->setContentsMargins(0, lead / 2, 0, lead - lead / 2);
}

// The box around one child of a `List`; when ruled it draws the 1 px `border` rule along its top.
class RuleBox : public QWidget {
  public:
    explicit RuleBox(QWidget* child) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child);
    }
    void set_ruled(bool on) {
        ruled_ = on;
        // The top margin moves the child down by the rule's pixel; without it the child would
        // cover the line, as children paint over their parent.
        layout()->setContentsMargins(0, on ? 1 : 0, 0, 0);
        update();
    }
    bool ruled() const { return ruled_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!ruled_) return;
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), 1), th().palette.border.qcolor());
    }

  private:
    bool ruled_ = false;
};

}  // namespace

// Default leaves the switch and shares the final return, so a value outside the enum also gets the
// plain text colour.
theme::Hsla tone_color(const theme::Palette& palette, ListTone tone) {
    switch (tone) {
        case ListTone::Muted:
            return palette.fg_muted;
        case ListTone::Subtle:
            return palette.fg_subtle;
        case ListTone::Disabled:
            return palette.fg_disabled;
        case ListTone::Default:
            break;
    }
    return palette.fg;
}

int ListItem::min_height() {
    switch (th().density) {
        case theme::Density::Compact:
            return 28;
        case theme::Density::Comfortable:
            return 36;
        case theme::Density::Regular:
            break;
    }
    return 32;
}

ListItem::ListItem(std::string_view id, QString label, QWidget* parent)
    : QWidget(parent), label_(std::move(label)) {
    // A function-local static runs its initializer once, so the factory is installed once however
    // many rows are made.
    static const bool installed = [] {
        QAccessible::installFactory(item_factory);
        return true;
    }();
    (void)installed;
    vorn_qt::ids::set_id(this, id);
    setAccessibleName(label_);
    setAttribute(Qt::WA_Hover);
    // 6 px and 12 px of padding inside the 1 px ring; 12 px between leading, text and trailing.
    row_ = new QHBoxLayout(this);
    // 13 = 12 + 1 and 7 = 6 + 1: the ring's pixel is part of the padding whether or not it is
    // drawn.
    row_->setContentsMargins(13, 7, 13, 7);
    row_->setSpacing(12);
    auto* text = new QWidget;
    text->setMinimumWidth(0);
    // Ignoring the width hint keeps a long label from widening the row; with the stretch of 1
    // below, the text takes what the side widgets leave and wraps there.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column_ = new QVBoxLayout(text);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    row_->addWidget(text, 1);
    // Has to come before restyle(), which uses the label line without a null check; the detail and
    // note lines may stay null.
    line(label_line_, label_);
    connect(&th(), &theme::Theme::changed, this, [this] { restyle(); });
    restyle();
}

// Creates the label at first use and writes it back through the reference to the member; later
// calls just change the text. Callers restyle afterwards, which gives a new label its font and
// colour.
QLabel* ListItem::line(QLabel*& slot, const QString& text) {
    if (!slot) {
        slot = new QLabel;
        slot->setWordWrap(true);
        slot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        slot->setMinimumWidth(0);
        // Lines stay in their order (label, detail, note) whichever setter comes first.
        int at = 0;
        // Counts the existing lines that come before this one. If the note was set first it sits
        // at 1; a detail added later counts the label alone, goes in at 1 and pushes the note to
        // 2.
        for (QLabel* before : {label_line_, detail_line_, note_line_}) {
            if (before == slot) break;
            if (before) ++at;
        }
        column_->insertWidget(at, slot);
    }
    slot->setText(text);
    return slot;
}

// The row owns what it places: the widget before is deleted, which also takes it out of the
// layout, and null just empties the slot.
void ListItem::place(QWidget*& slot, QWidget* w, int index) {
    delete slot;
    slot = w;
    if (!w) return;
    // A fixed width keeps the widget at its hint, so spare room goes to the text; its vertical
    // policy is kept.
    w->setSizePolicy(QSizePolicy::Fixed, w->sizePolicy().verticalPolicy());
    row_->insertWidget(index, w, 0, Qt::AlignVCenter);
}

// The icon is the leading widget, so it replaces one set before, and restyle() colours it.
ListItem& ListItem::icon(primitives::IconName name) {
    auto* i = new primitives::Icon(name);
    i->set_size(primitives::IconSize::Medium);
    return leading(i);
}
ListItem& ListItem::detail(QString text) {
    detail_ = std::move(text);
    line(detail_line_, *detail_);
    restyle();
    return *this;
}
ListItem& ListItem::note(QString text) {
    note_ = std::move(text);
    line(note_line_, *note_);
    restyle();
    return *this;
}
ListItem& ListItem::leading(QWidget* w) {
    place(leading_, w, 0);
    restyle();
    return *this;
}
ListItem& ListItem::trailing(QWidget* w) {
    place(trailing_, w, row_->count());
    restyle();
    return *this;
}
ListItem& ListItem::on_click(OnClick handler) {
    on_click_ = std::move(handler);
    restyle();
    return *this;
}
// Stored for set_position() alone; nothing drawn depends on it, so there is no repaint.
ListItem& ListItem::position(int at, int of) {
    position_ = std::pair{at, of};
    return *this;
}
ListItem& ListItem::selected(bool on) {
    if (selected_ != on) {
        selected_ = on;
        update();
        // The state in the event names what changed, not its new value, so `selected` is true here
        // for deselecting too; the new value is read from the row's state().
        QAccessibleStateChangeEvent e(this, [] {
            QAccessible::State s;
            s.selected = true;
            return s;
        }());
        QAccessible::updateAccessibility(&e);
    }
    return *this;
}
ListItem& ListItem::current(bool on) {
    if (current_ != on) {
        current_ = on;
        update();
    }
    return *this;
}
ListItem& ListItem::disabled(bool on) {
    disabled_ = on;
    restyle();
    return *this;
}
ListItem& ListItem::strong(bool on) {
    strong_ = on;
    restyle();
    return *this;
}
ListItem& ListItem::struck(bool on) {
    struck_ = on;
    restyle();
    return *this;
}
ListItem& ListItem::tone(ListTone t) {
    tone_ = t;
    restyle();
    return *this;
}

// Derives the whole look from the stored fields and the theme, so it can run at any time and any
// number of times after the label line exists.
void ListItem::restyle() {
    const auto& pal = th().palette;
    setMinimumHeight(min_height());
    set_text_style(label_line_, 13, strong_ ? QFont::DemiBold : QFont::Normal, tone_color(pal, tone_),
                   struck_);
    if (detail_line_) set_text_style(detail_line_, 12, QFont::Normal, pal.fg_muted);
    if (note_line_) set_text_style(note_line_, 12, QFont::Normal, pal.fg_subtle);
    // The cast gives null for an empty slot or another kind of widget, so a caller's own leading
    // widget keeps its colours.
    if (auto* i = dynamic_cast<primitives::Icon*>(leading_)) i->set_color(pal.fg_muted);
    if (trailing_) {
        // The trailing box's own text defaults to 12 px in `fg_subtle`; its children may set their own.
        trailing_->setFont(buttons::ui_font(12, QFont::Normal));
        QPalette p = trailing_->palette();
        p.setColor(QPalette::WindowText, pal.fg_subtle.qcolor());
        trailing_->setPalette(p);
    }
    setCursor(clickable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The effect is made when the row turns disabled and kept through later restyles. Setting null
    // deletes it, so an enabled row paints without one.
    if (disabled_ && !graphicsEffect()) {
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.5);
        setGraphicsEffect(fade);
    } else if (!disabled_ && graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
    setAccessibleDescription(disabled_ ? i18n::tr("state.unavailable") : QString());
    update();
}

// Selection wins over hover, and a row without a handler, or a disabled one, shows no hover. No
// value means nothing is filled and the parent shows through.
std::optional<theme::Hsla> ListItem::background() const {
    const auto& pal = th().palette;
    if (selected_) return pal.active;
    if (clickable() && underMouse()) return pal.hover;
    return std::nullopt;
}

theme::Hsla ListItem::border_color() const { return current_ ? th().palette.focus : theme::Hsla{}; }

void ListItem::press() {
    // There is no mouse event to read the modifiers from, so they come from the application's
    // current keyboard state.
    if (clickable()) on_click_(Click{QGuiApplication::keyboardModifiers(), 1, false});
}

void ListItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 6 * th().radius_scale;
    // Half a pixel inwards puts the 1 px pen's centre in the middle of a pixel, so the ring stays
    // sharp and inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    if (auto bg = background()) p.fillPath(shape, bg->qcolor());
    if (current_) {
        p.setPen(QPen(border_color().qcolor(), 1));
        p.drawPath(shape);
    }
}

void ListItem::mousePressEvent(QMouseEvent* e) {
    // A press on a clickable row is handled here, so it neither moves focus nor reaches the parent.
    if (clickable() && e->button() == Qt::LeftButton) return e->accept();
    QWidget::mousePressEvent(e);
}

// Qt sends press, release, double click, release. The handler thus gets count 1 at the first
// release and count 2 here, and the flag swallows the last release.
void ListItem::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double click is the click of count 2; its release adds no third click.
    if (clickable() && e->button() == Qt::LeftButton) {
        after_double_ = true;
        e->accept();
        on_click_(Click{e->modifiers(), 2, true});
        return;
    }
    QWidget::mouseDoubleClickEvent(e);
}

void ListItem::mouseReleaseEvent(QMouseEvent* e) {
    // Reads and clears the flag in one step, so the next ordinary click counts again.
    if (std::exchange(after_double_, false)) return e->accept();
    // A release outside the row is no click, so a press can be cancelled by dragging away.
    if (clickable() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        e->accept();
        on_click_(Click{e->modifiers(), 1, true});
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

bool ListItem::event(QEvent* e) {
    // WA_Hover, set in the constructor, delivers these events; the repaint is needed because
    // background() depends on the pointer.
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
    return QWidget::event(e);
}

List::List(QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    restyle();
}

List& List::divided(bool on) {
    divided_ = on;
    restyle();
    return *this;
}

List& List::add(QWidget* child) {
    // Each child sits in its own box; the box carries the rule above it when the list is divided.
    column_->addWidget(new RuleBox(child));
    restyle();
    return *this;
}

List& List::add(const std::vector<QWidget*>& children) {
    // The boxes go in first and one restyle follows, not one per child.
    for (auto* c : children) column_->addWidget(new RuleBox(c));
    restyle();
    return *this;
}

int List::count() const { return column_->count(); }

// `i` has to lie within 0 and count() - 1: the layout returns null for other indexes, and the
// result is used at once.
QWidget* List::box(int i) const { return column_->itemAt(i)->widget(); }

// The cast holds because both add() functions put nothing but RuleBoxes into the column.
bool List::ruled(int i) const { return static_cast<RuleBox*>(box(i))->ruled(); }

void List::restyle() {
    column_->setSpacing(divided_ ? 0 : 2);
    // The first box has no rule, so three divided children give false, true, true. All boxes are
    // set again, which also clears the rules when dividing is turned off.
    for (int i = 0; i < count(); ++i) static_cast<RuleBox*>(box(i))->set_ruled(divided_ && i > 0);
}

}  // namespace vorn_widgets::lists::item
