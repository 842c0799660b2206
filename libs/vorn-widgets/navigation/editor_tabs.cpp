/*
 * Shows a scrollable strip of editor tabs with an overflow menu beside it. The owner holds the
 * state: clicks, closes and moves are only reported through callbacks, and the strip changes when
 * the owner calls set_tabs or set_active. set_tabs builds all tab widgets anew, and each one keeps
 * its index and a copy of its entry. Old widgets are deleted later, because the call may come from
 * inside one of them. After a change, follow() runs on the next turn of the event loop and scrolls
 * the active tab into view.
 */
#include "vorn-widgets/navigation/editor_tabs.hpp"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

#include <atomic>
#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/navigation/overflow.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/primitives/tooltip.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::navigation::editor_tabs {

namespace {

namespace log = vorn_platform::logging;
constexpr const char* target = "vorn_widgets::navigation::editor_tabs";
using primitives::IconName;

int density() { return static_cast<int>(th().density); }
int tab_height() { return 28 + 4 * density(); }       // 1.75, 2.0, 2.25 rem
// Room kept at the right of an unpinned tab for its close button or its dirty dot, whether either
// is shown or not.
int slot_side() { return 20 + 4 * density(); }        // 1.25 rem + 0.25 rem per density step
constexpr int max_tab_width = 200;                    // 12.5 rem
constexpr int pad_left = 12, pad_right = 4, gap = 6;  // 0.75, 0.25, 0.375 rem
qreal icon_side() { return primitives::icon_px(primitives::IconSize::Medium) * th().text_scale; }

QFont tab_font(bool italic) {
    QFont f = buttons::ui_font(12, QFont::Normal);
    f.setItalic(italic);
    return f;
}

// Each strip takes its own number, which goes into its drags so that a tab dropped on another
// strip is refused.
std::atomic<std::uint64_t> next_identity{1};

// A drag payload: the strip's identity and the dragged tab's index.
QByteArray payload(std::uint64_t strip, std::size_t index) {
    return QByteArray::number(static_cast<qulonglong>(strip)) + ' ' +
           QByteArray::number(static_cast<qulonglong>(index));
}
// Reads back what payload() wrote: "3 1" is tab 1 of strip 3. Another format, another strip's
// number, a wrong number of parts or text that is no number gives nullopt.
std::optional<std::size_t> payload_index(const QMimeData* mime, std::uint64_t strip) {
    if (!mime || !mime->hasFormat(EditorTabs::drag_mime)) return std::nullopt;
    const QList<QByteArray> parts = mime->data(EditorTabs::drag_mime).split(' ');
    bool ok_strip = false, ok_index = false;
    if (parts.size() != 2 || parts[0].toULongLong(&ok_strip) != strip) return std::nullopt;
    const qulonglong index = parts[1].toULongLong(&ok_index);
    if (!ok_strip || !ok_index) return std::nullopt;
    return static_cast<std::size_t>(index);
}

}  // namespace

// One tab: icon, title cut with an ellipsis, and the trailing control (unpin, or the dot and close slot).
class Tab : public buttons::Pressable {
  public:
    // Reads the strip's list, so tabs_ must hold the new entries before the tabs are built.
    Tab(EditorTabs* strip, std::size_t index, QWidget* parent)
        : Pressable(parent), strip_(strip), index_(index), tab_(strip->tabs_[index]) {
        const EditorTab& tab = tab_;
        vorn_qt::ids::set_id(this, tab.id);
        primitives::set_hover_group(this, "editor-tab-" + tab.id);
        setAccessibleName(QString::fromStdString(tab.title));
        set_mode(Mode::Active);
        // The strip's keyboard entry is its overflow button: the tabs are no tab stops.
        setFocusPolicy(Qt::NoFocus);
        setAcceptDrops(true);
        setFixedHeight(tab_height());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The kind of trailing control is settled here for the widget's lifetime; a tab that gets
        // pinned or unpinned is built again by set_tabs.
        if (tab.pinned) {
            trailing_ = new buttons::IconButton(vorn_qt::ids::indexed("pin", index_).toStdString(),
                                                IconName::Pin, this);
            trailing_->set_label(i18n::tr("tabs.unpin"));
            connect(trailing_, &buttons::IconButton::clicked, this,
                    [this] { strip_->tell("unpin", tab_id(), strip_->on_unpin_); });
        } else {
            trailing_ = new buttons::IconButton(vorn_qt::ids::indexed("close", index_).toStdString(),
                                                IconName::X, this);
            trailing_->set_label(i18n::tr("dialog.close"));
            connect(trailing_, &buttons::IconButton::clicked, this,
                    [this] { strip_->tell("close", tab_id(), strip_->on_close_); });
        }
        trailing_->set_size(buttons::Size::Small);
        trailing_->set_variant(buttons::ButtonVariant::Ghost);
        trailing_->setFocusPolicy(Qt::NoFocus);
        refresh_trailing();
    }

    const std::string& tab_id() const { return tab_.id; }
    // Looked up in the strip rather than stored, so set_active only has to refresh the tabs. With
    // no active tab the empty optional equals no index.
    bool active() const { return strip_->active_index() == index_; }
    // The close button of an inactive or dirty tab shows only while the pointer is over the tab.
    bool close_shown() const {
        const EditorTab& tab = tab_;
        return tab.pinned || (active() && !tab.dirty) || hovered();
    }
    bool dot_shown() const {
        const EditorTab& tab = tab_;
        // The dot and the close button never show together: the dot needs an unpinned, dirty tab
        // without the pointer, and close_shown() is false for just that case.
        return !tab.pinned && tab.dirty && !hovered();
    }
    bool drop_target() const { return drop_target_; }

    QAccessible::Role a11y_role() const override { return QAccessible::PageTab; }
    void a11y_state(QAccessible::State& s) const override {
        s.selectable = true;
        s.selected = active();
    }

    QSize sizeHint() const override {
        const EditorTab& tab = tab_;
        // Measured in the font that paintEvent uses, since a preview's italic title has its own
        // width.
        const qreal title =
            QFontMetricsF(tab_font(tab.preview)).horizontalAdvance(QString::fromStdString(tab.title));
        const qreal icon = tab.icon ? icon_side() + gap : 0;
        const qreal trailing = tab.pinned ? trailing_->sizeHint().width() : slot_side();
        // The trailing slot counts even when nothing shows in it, so the tab doesn't change width
        // under the pointer. Without an icon, a 50 px title at density 0 gives 12 + 50 + 6 + 20 +
        // 4 + 1 = 93; the last 1 is the divider.
        const qreal w = pad_left + icon + title + gap + trailing + pad_right + 1;
        return {std::min(max_tab_width, static_cast<int>(std::ceil(w))), tab_height()};
    }

  protected:
    void on_click() override {
        // A double click on a preview tab keeps it; every other click (the keyboard's too) selects.
        const bool keep = double_click_ && tab_.preview;
        // Cleared before the callbacks, so that the next single click selects again.
        double_click_ = false;
        if (keep)
            strip_->tell("keep", tab_id(), strip_->on_keep_);
        else
            strip_->select(tab_id());
    }

    void mousePressEvent(QMouseEvent* e) override {
        // A middle press closes at once and is not passed on, so it can't also become a click.
        if (e->button() == Qt::MiddleButton) {
            e->accept();
            strip_->tell("close", tab_id(), strip_->on_close_);
            return;
        }
        if (e->button() == Qt::LeftButton) press_at_ = e->position().toPoint();
        Pressable::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // Qt sends this event in place of the second press. It is handed on as a press, and the
        // flag waits for on_click to tell the two clicks apart.
        if (e->button() == Qt::LeftButton) double_click_ = true;
        mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Without a move callback, or without a left press on this tab, there is nothing to drag.
        if (!strip_->on_move_ || !(e->buttons() & Qt::LeftButton) || !press_at_)
            return Pressable::mouseMoveEvent(e);
        // Small movements are swallowed until the platform's drag distance is reached, so a
        // slightly shaky click stays a click.
        if ((e->position().toPoint() - *press_at_).manhattanLength() < QApplication::startDragDistance())
            return;
        // Forgotten before the drag starts, so that one press starts one drag at most.
        press_at_.reset();
        start_drag();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        press_at_.reset();
        Pressable::mouseReleaseEvent(e);
    }
    void enterEvent(QEnterEvent* e) override {
        Pressable::enterEvent(e);
        // The base class handles the event first, since the control's visibility depends on
        // hovered().
        refresh_trailing();
    }
    void leaveEvent(QEvent* e) override {
        Pressable::leaveEvent(e);
        refresh_trailing();
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // Files, text and tabs of other strips are refused here, so the tab is not marked as a
        // target for them.
        if (!payload_index(e->mimeData(), strip_->identity_)) return e->ignore();
        e->acceptProposedAction();
        drop_target_ = true;
        update();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        drop_target_ = false;
        update();
    }
    void dropEvent(QDropEvent* e) override {
        drop_target_ = false;
        update();
        const auto from = payload_index(e->mimeData(), strip_->identity_);
        if (!from) return e->ignore();
        e->acceptProposedAction();
        // A tab dropped on itself is accepted but moves nothing.
        if (*from == index_ || !strip_->on_move_) return;
        log::info(target, "editor tabs: move {} -> {}", *from, index_);
        // Reports the two indices and leaves tabs_ as it is; the new order shows once the owner
        // passes it to set_tabs.
        strip_->on_move_(*from, index_);
    }

    void paintEvent(QPaintEvent*) override {
        const EditorTab& tab = tab_;
        const auto& pal = th().palette;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        if (active()) {
            p.fillRect(r, pal.bg.qcolor());
            p.fillRect(QRectF(0, 0, r.width(), 2), pal.accent.qcolor());  // 0.125 rem accent bar
        }
        // The divider doubles as the drop mark: it takes the focus colour while a tab is dragged
        // over this one.
        p.fillRect(QRectF(r.right() - 0.5, 0, 1, r.height()),
                   (drop_target_ ? pal.focus : pal.border).qcolor());
        const QColor text = (active() || hovered() ? pal.fg : pal.fg_muted).qcolor();
        qreal x = pad_left;
        if (tab.icon) {
            const int side = static_cast<int>(std::lround(icon_side()));
            const QPixmap icon =
                primitives::icon_pixmap(primitives::icon_path(*tab.icon), side, devicePixelRatioF(), text);
            p.drawPixmap(QPointF(x, (r.height() - side) / 2), icon);
            x += side + gap;
        }
        // The control keeps its geometry while hidden, so the title is cut at the same place with
        // and without it.
        const qreal trailing_left = trailing_->geometry().left();
        // In a very narrow tab the difference can be negative; the title then gets no room.
        const qreal title_width = std::max<qreal>(0, trailing_left - gap - x);
        p.setFont(tab_font(tab.preview));
        p.setPen(text);
        const QString title = p.fontMetrics().elidedText(QString::fromStdString(tab.title), Qt::ElideRight,
                                                         static_cast<int>(title_width));
        p.drawText(QRectF(x, 0, title_width, r.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        if (dot_shown()) {
            // The hidden close button's place serves as the dot's position, so the two swap
            // without a shift.
            const QRectF slot(trailing_->geometry());
            const qreal d = 6;  // 0.375 rem
            p.setPen(Qt::NoPen);
            p.setBrush(text);
            p.drawEllipse(QRectF(slot.center().x() - d / 2, slot.center().y() - d / 2, d, d));
        }
    }
    void resizeEvent(QResizeEvent*) override { place_trailing(); }

  public:
    void refresh_trailing() {
        // Depends on the hover state, the dirty flag and the strip's active tab, so it has to run
        // after a change to the pointer or the active tab.
        trailing_->setVisible(close_shown());
        update();
    }

  private:
    void place_trailing() {
        const QSize hint = trailing_->sizeHint();
        // A pinned tab's button fills its slot exactly, while a close button is centred in the
        // wider one. In a 100 px tab with a 24 px slot the slot starts at 100 − 4 − 1 − 24 = 71,
        // and a 20 px button at 73.
        const int side = tab_.pinned ? hint.width() : slot_side();
        const int left = width() - pad_right - 1 - side;
        trailing_->setGeometry(left + (side - hint.width()) / 2, (height() - hint.height()) / 2, hint.width(),
                               hint.height());
    }
    void start_drag() {
        const EditorTab& tab = tab_;
        auto* mime = new QMimeData();
        mime->setData(EditorTabs::drag_mime, payload(strip_->identity_, index_));
        // The ghost lives on the stack: it is grabbed into a pixmap below and never shown itself.
        primitives::DragGhost ghost(QString::fromStdString(tab.title), tab.icon);
        ghost.adjustSize();
        auto* drag = new QDrag(this);
        // The drag takes ownership of the mime data.
        drag->setMimeData(mime);
        drag->setPixmap(ghost.grab());
        // Runs until the drag ends, and by then a drop may have led the owner to replace the tabs.
        // Keep this the last step, so nothing of the tab is used afterwards.
        drag->exec(Qt::MoveAction);
    }

    EditorTabs* strip_;
    // Matches the tab's place in tabs_ because every new list brings new widgets.
    std::size_t index_;
    // A copy: the app may set a new list from inside this tab's own click.
    EditorTab tab_;
    buttons::IconButton* trailing_;
    // Set from a left press until its release or the start of a drag.
    std::optional<QPoint> press_at_;
    bool double_click_ = false;
    bool drop_target_ = false;
};

EditorTabs::EditorTabs(std::string_view id, QWidget* parent)
    : QWidget(parent), identity_(next_identity++), content_(new QWidget()) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, QAccessible::PageTabList);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 1);  // the bottom border
    row->setSpacing(0);
    auto* tabs = new QHBoxLayout(content_);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    // The stretch stays last and keeps the tabs to the left; rebuild() inserts them in front of
    // it.
    tabs->addStretch(1);
    row_ = new layout::scroll::ScrollArea("strip", content_, layout::scroll::Axes::Both, this);
    row_->setMinimumWidth(0);
    row_->setFixedHeight(tab_height());
    overflow_slot_ = new QWidget(this);
    auto* slot = new QHBoxLayout(overflow_slot_);
    slot->setContentsMargins(4, 0, 4, 0);  // 0.25 rem
    row->addWidget(row_, 1);
    row->addWidget(overflow_slot_, 0, Qt::AlignVCenter);
    // The tab height follows the theme's density, so the fixed height of the row has to be renewed
    // when the theme changes.
    connect(&th(), &theme::Theme::changed, this, [this] { row_->setFixedHeight(tab_height()); });
}

EditorTabs::~EditorTabs() = default;

void EditorTabs::set_tabs(std::vector<EditorTab> tabs) {
    tabs_ = std::move(tabs);
    rebuild();
}

void EditorTabs::set_active(std::optional<std::string> id) {
    active_ = std::move(id);
    // The tabs hold no active flag, so the old and the new one both have to work out their close
    // button again.
    for (Tab* t : tab_widgets_) t->refresh_trailing();
    // The menu doesn't exist until the first list that isn't empty; rebuild() then passes it the
    // active tab.
    if (overflow_) overflow_->set_active(active_);
    schedule_follow();
}

void EditorTabs::set_on_move(std::function<void(std::size_t, std::size_t)> f) { on_move_ = std::move(f); }

std::optional<std::size_t> EditorTabs::active_index() const {
    if (!active_) return std::nullopt;
    // An active id that isn't in the list gives nullopt, and of equal ids the first one counts.
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].id == *active_) return i;
    return std::nullopt;
}

// Doesn't touch active_: the tab looks selected once the owner answers with set_active. Clicks on
// tabs and picks from the overflow menu both end here.
void EditorTabs::select(const std::string& id) { tell("select", id, on_select_); }

// The id may refer to the copy inside the clicked tab. It stays valid while f runs, even if f sets
// a new list, because rebuild() delays the deletion.
void EditorTabs::tell(const char* action, const std::string& id, const OnTab& f) {
    log::info(target, "editor tabs: {} {}", action, id);
    if (f) f(id);
}

void EditorTabs::rebuild() {
    auto* tabs = static_cast<QHBoxLayout*>(content_->layout());
    for (Tab* t : tab_widgets_) {
        // Gone at the next turn of the event loop (the app may be inside this tab's own click): until then
        // it is hidden and answers to no id.
        tabs->removeWidget(t);
        t->hide();
        t->setObjectName(QString());
        t->deleteLater();
    }
    // Cleared before the new tabs go in, so that entry i here is again the widget of tabs_[i],
    // which follow() relies on.
    tab_widgets_.clear();
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        auto* tab = new Tab(this, i, content_);
        tabs->insertWidget(static_cast<int>(i), tab);
        tab_widgets_.push_back(tab);
    }
    // Shown and placed now, not at the layout's next turn: a click already queued behind this change
    // lands on the tab under it instead of on an empty strip.
    for (Tab* t : tab_widgets_) t->show();
    tabs->activate();
    overflow_slot_->setVisible(!tabs_.empty());
    if (!tabs_.empty()) {
        std::vector<overflow::OverflowEntry> entries;
        entries.reserve(tabs_.size());
        for (const EditorTab& t : tabs_)
            entries.push_back({.value = QString::fromStdString(t.id),
                               .label = QString::fromStdString(t.title),
                               .icon = t.icon});
        // The menu is made once and kept; an empty list just hides its slot, and a later list
        // replaces the entries.
        if (!overflow_) {
            overflow_ = new overflow::TabOverflowMenu("overflow", std::move(entries), overflow_slot_);
            overflow_slot_->layout()->addWidget(overflow_);
            overflow_->set_on_select([this](const std::string& id) { select(id); });
        } else {
            overflow_->set_entries(std::move(entries));
        }
        // Passed on after the entries, so the menu gets the mark along with the new list.
        overflow_->set_active(active_);
    }
    schedule_follow();
}

void EditorTabs::schedule_follow() {
    // Tab bounds are known once the row has been laid out.
    QTimer::singleShot(0, this, &EditorTabs::follow);
}

void EditorTabs::follow() {
    // Scrolls once per active tab: a later resize or a new list with the same active tab leaves
    // the scroll position to the user.
    if (followed_ && *followed_ == active_) return;
    // Leaves without recording anything while the strip is hidden or has no width; the next show
    // or resize event tries again.
    if (row_->body()->viewport()->width() <= 0 || !isVisible()) return;
    // Pending layout work is done now, because the tab's geometry is read just below.
    content_->layout()->activate();
    followed_ = active_;
    if (const auto i = active_index())
        row_->reveal(QRectF(tab_widgets_[*i]->geometry()), layout::scroll::Axis::Horizontal);
}

void EditorTabs::showEvent(QShowEvent*) { schedule_follow(); }
void EditorTabs::resizeEvent(QResizeEvent*) { schedule_follow(); }

void EditorTabs::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.fillRect(rect(), pal.sunken.qcolor());
    // Fills the 1 px that the layout's bottom margin leaves free, so the tabs don't cover the
    // line.
    p.fillRect(QRectF(0, height() - 1, width(), 1), pal.border.qcolor());
}

}  // namespace vorn_widgets::navigation::editor_tabs
