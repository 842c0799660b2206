/*
 * Keeps an ordered list of keyed rows and turns clicks and keys into selection requests. Clicks
 * come in through clicked and keys through keyPressEvent, and both end in select, which moves the
 * cursor and works out the new key list but hands it to the change handler instead of storing it.
 * The rows show a new selection once set_selected stores it and refresh runs. Each change of the
 * entries or the selection passes through refresh, whose reconcile step finds cursor and anchor
 * again by key, so their indices fit the current entries.
 */
#include "vorn-widgets/lists/select.hpp"

#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/primitives/accessible.hpp"

namespace vorn_widgets::lists::select {

namespace {

constexpr const char* target = "vorn_widgets::lists::select";

// The selection as a bracketed list of quoted keys: ["a", "b"].
std::string keys_text(const QStringList& keys) {
    std::string out = "[";
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0) out += ", ";
        out += '"' + keys[i].toStdString() + '"';
    }
    return out + "]";
}

}  // namespace

SelectableList::SelectableList(std::string_view id, QWidget* parent) : QWidget(parent), rows_(new QWidget) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, QAccessible::List);
    setFocusPolicy(Qt::StrongFocus);
    auto* rows = new QVBoxLayout(rows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // The stretch stays last and takes the spare height, so the rows keep to the top; append
    // inserts in front of it.
    rows->addStretch(1);
    scroll_ = new layout::scroll::ScrollArea("scroll", rows_, layout::scroll::Axes::Vertical, this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroll_);
}

// Leaves the refresh to its callers, so items can add a whole batch and renumber the rows once.
void SelectableList::append(QString key, item::ListItem* row) {
    const std::size_t i = entries_.size();
    // The captured index stays right because entries are only added at the end or replaced all
    // together by set_items. Removing or reordering single entries would need new handlers.
    row->on_click([this, i](const item::Click& c) { clicked(i, c); });
    static_cast<QVBoxLayout*>(rows_->layout())->insertWidget(int(i), row);
    entries_.emplace_back(std::move(key), row);
}

SelectableList& SelectableList::item(QString key, item::ListItem* row) {
    append(std::move(key), row);
    refresh();
    return *this;
}

SelectableList& SelectableList::items(std::vector<std::pair<QString, item::ListItem*>> entries) {
    for (auto& [key, row] : entries) append(std::move(key), row);
    refresh();
    return *this;
}

SelectableList& SelectableList::set_items(std::vector<std::pair<QString, item::ListItem*>> entries) {
    // Deleting a row widget also takes it out of the layout, so the new rows are inserted from
    // index 0 again.
    for (auto& e : entries_) delete e.second;
    entries_.clear();
    return items(std::move(entries));
}

QSize SelectableList::sizeHint() const {
    // As tall as its rows; the owner's constraints make it scroll.
    return rows_->sizeHint();
}

// Does not call the change handler, so the owner can call this from inside that handler without a
// loop.
SelectableList& SelectableList::set_selected(QStringList keys) {
    selected_ = std::move(keys);
    refresh();
    return *this;
}

// Affects later requests only: several selected keys stay selected when this is turned off.
SelectableList& SelectableList::multiple(bool on) {
    multiple_ = on;
    return *this;
}

SelectableList& SelectableList::label(QString text) {
    setAccessibleName(std::move(text));
    return *this;
}

SelectableList& SelectableList::on_change(OnChange handler) {
    on_change_ = std::move(handler);
    return *this;
}

SelectableList& SelectableList::on_activate(OnActivate handler) {
    on_activate_ = std::move(handler);
    return *this;
}

item::ListItem* SelectableList::row(const QString& key) const {
    for (const auto& [k, r] : entries_)
        if (k == key) return r;
    return nullptr;
}

void SelectableList::reconcile() {
    // A selection the owner changed moves the cursor to its first key; one the list reported itself and that
    // came back unchanged leaves the cursor where the user put it.
    if (!cursor_.seen || *cursor_.seen != selected_) {
        // The report is used up here, so it excuses one change. If the list reported [b, c] with
        // the cursor on c and gets [b, c] back, the cursor stays on c; if it gets [a], cursor and
        // anchor go to a.
        const auto produced = std::exchange(cursor_.produced, std::nullopt);
        if (!selected_.isEmpty() && produced != selected_) {
            cursor_.active_key = selected_.front();
            cursor_.anchor_key = selected_.front();
        }
    }
    cursor_.seen = selected_;
    // With no entries, size() - 1 would wrap around to a huge index.
    const std::size_t last = entries_.empty() ? 0 : entries_.size() - 1;
    const auto index_of = [&](const std::optional<QString>& key, std::size_t stored) {
        if (key)
            for (std::size_t i = 0; i < entries_.size(); ++i)
                if (entries_[i].first == *key) return i;
        // A missing key falls back on the old index: cursor at 4 with three entries left gives 2.
        // The key itself is kept, so the cursor can return to that entry if a later set_items
        // brings it back.
        return std::min(stored, last);
    };
    cursor_.active_index = index_of(cursor_.active_key, cursor_.active_index);
    cursor_.anchor_index = index_of(cursor_.anchor_key, cursor_.anchor_index);
}

void SelectableList::refresh() {
    // Has to come first, since the loop compares each row with active_index.
    reconcile();
    const int n = int(entries_.size());
    for (int i = 0; i < n; ++i) {
        auto& [key, row] = entries_[std::size_t(i)];
        row->position(i + 1, n)
            .selected(selected_.contains(key))
            .current(hasFocus() && std::size_t(i) == cursor_.active_index);
    }
}

void SelectableList::clicked(std::size_t i, const item::Click& click) {
    // Focus is requested before select, which reads hasFocus() to mark the current row.
    setFocus(Qt::MouseFocusReason);
    auto mode = SelectMode::Replace;
    if (click.from_pointer && click.modifiers.testFlag(Qt::ShiftModifier))
        mode = SelectMode::Range;
    else if (click.from_pointer && click.modifiers.testFlag(Qt::ControlModifier))
        mode = SelectMode::Toggle;
    // A copy, because select runs the change handler, which may replace the entries before
    // activate needs the key.
    const QString key = entries_[i].first;
    select(i, mode);
    if (click.from_pointer && click.count == 2) activate(key);
}

// Needs i to name an existing entry, so the list must not be empty. It leaves selected_ alone; the
// rows' selected look waits for the owner's set_selected.
void SelectableList::select(std::size_t i, SelectMode mode) {
    // In a single list, select-all is dropped without a report and a toggle turns into a replace,
    // so space on the selected entry keeps it selected.
    if (!multiple_) {
        if (mode == SelectMode::All) return;
        mode = SelectMode::Replace;
    }
    // The range may run either way from the anchor: with the anchor at 4, a request for 2 covers 2
    // to 4, and a following one for 6 covers 4 to 6.
    const std::size_t lo = std::min(cursor_.anchor_index, i), hi = std::max(cursor_.anchor_index, i);
    // Built in entry order, whatever the order of selected_; selected keys without an entry drop
    // out.
    QStringList next;
    for (std::size_t j = 0; j < entries_.size(); ++j) {
        const QString& key = entries_[j].first;
        const bool was = selected_.contains(key);
        bool in = false;
        switch (mode) {
            case SelectMode::Replace:
                in = j == i;
                break;
            // The comparison flips entry i and leaves the others as they were.
            case SelectMode::Toggle:
                in = was != (j == i);
                break;
            case SelectMode::Range:
                in = lo <= j && j <= hi;
                break;
            case SelectMode::All:
                in = true;
                break;
        }
        // Disabled entries join a selection only when they were in it already.
        if (in && (enabled(j) || was)) next.push_back(key);
    }
    const std::size_t last = entries_.size() - 1;
    cursor_.active_index = i;
    // A range keeps its anchor, so the next Shift move extends from the same place.
    if (mode != SelectMode::Range) cursor_.anchor_index = i;
    cursor_.active_key = entries_[i].first;
    cursor_.anchor_key = entries_[std::min(cursor_.anchor_index, last)].first;
    // Stored before the handler runs, because the handler may call set_selected at once and
    // reconcile then compares against it.
    cursor_.produced = next;
    auto* r = entries_[i].second;
    scroll_->reveal(QRectF(r->geometry()), layout::scroll::Axis::Vertical);
    // The cursor moves even if the owner never answers the report, so the current mark is updated
    // here.
    for (std::size_t j = 0; j < entries_.size(); ++j)
        entries_[j].second->current(hasFocus() && j == cursor_.active_index);
    vorn_platform::logging::info(target, "selectable list {}: {}", vorn_qt::ids::debug_id(this).toStdString(),
                                 keys_text(next));
    if (on_change_) on_change_(next);
}

void SelectableList::activate(const QString& key) {
    vorn_platform::logging::info(target, "selectable list {}: activated {}",
                                 vorn_qt::ids::debug_id(this).toStdString(), key.toStdString());
    if (on_activate_) on_activate_(key);
}

bool SelectableList::type_ahead(const QString& text) {
    const auto now = vorn_qt::clock().now();
    // A gap of exactly 800 ms still extends the query.
    if (!cursor_.typed_at || now - *cursor_.typed_at > type_ahead_pause) cursor_.query.clear();
    cursor_.query += text.toLower();
    cursor_.typed_at = now;
    const std::size_t n = entries_.size();
    // A single letter looks past the cursor, so repeating it walks the entries that start with it.
    const std::size_t start = cursor_.active_index + (cursor_.query.size() == 1 ? 1 : 0);
    // Visits each entry once, wrapping past the end. With Alpha, Beta, Bravo and the cursor on
    // Beta, "b" starts at index 2 and finds Bravo; a quick "r" makes "br", which starts at the
    // cursor itself and stays on Bravo.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = (start + k) % n;
        if (enabled(j) && entries_[j].second->label().toLower().startsWith(cursor_.query)) {
            select(j, SelectMode::Replace);
            return true;
        }
    }
    return false;
}

std::optional<std::size_t> SelectableList::enabled_step(std::string_view key) const {
    const std::size_t n = entries_.size(), at = cursor_.active_index;
    if (key == "up") {
        // The test reads j before lowering it, so the unsigned index stops at 0 instead of
        // wrapping; from entry 0 there is no step.
        for (std::size_t j = at; j-- > 0;)
            if (enabled(j)) return j;
    } else if (key == "down") {
        for (std::size_t j = at + 1; j < n; ++j)
            if (enabled(j)) return j;
    } else if (key == "home") {
        for (std::size_t j = 0; j < n; ++j)
            if (enabled(j)) return j;
    } else if (key == "end") {
        for (std::size_t j = n; j-- > 0;)
            if (enabled(j)) return j;
    }
    return std::nullopt;
}

void SelectableList::keyPressEvent(QKeyEvent* e) {
    const auto ks = vorn_qt::actions::keystroke_of(*e);
    if (entries_.empty() || !ks) return QWidget::keyPressEvent(e);
    const QString text = e->text();
    // Runs before the named keys, so a plain "a" searches while Ctrl-A falls through. Space and
    // Enter trim to nothing and fall through as well.
    if (!text.trimmed().isEmpty() && !ks->control && !ks->alt && !ks->platform && !ks->function) {
        if (type_ahead(text)) return e->accept();
        // An ignored key event goes on to the parent widget.
        return e->ignore();
    }
    const std::string& key = ks->key;
    if (key == "up" || key == "down" || key == "home" || key == "end") {
        if (auto to = enabled_step(key)) select(*to, ks->shift ? SelectMode::Range : SelectMode::Replace);
        return e->accept();
    }
    if (key == "space") {
        if (enabled(cursor_.active_index)) select(cursor_.active_index, SelectMode::Toggle);
        return e->accept();
    }
    if (key == "enter") {
        // A press with a modifier also clears an earlier arming.
        cursor_.armed = !ks->control && !ks->alt && !ks->shift && !ks->platform && !ks->function;
        return e->accept();
    }
    if (key == "a" && ks->control) {
        select(cursor_.active_index, SelectMode::All);
        return e->accept();
    }
    QWidget::keyPressEvent(e);
}

void SelectableList::keyReleaseEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Holding Enter down sends auto-repeat releases; skipping them leaves the activation to the
    // real one.
    if (entries_.empty() || !enter || e->isAutoRepeat()) return QWidget::keyReleaseEvent(e);
    const std::size_t i = std::min(entries_.size() - 1, cursor_.active_index);
    // Disarmed before the enabled check, so a press on a disabled entry is spent too.
    if (!std::exchange(cursor_.armed, false)) return QWidget::keyReleaseEvent(e);
    e->accept();
    if (enabled(i)) activate(entries_[i].first);
}

void SelectableList::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // The current mark depends on hasFocus(), so the rows are updated on gaining and on losing
    // focus.
    refresh();
}

void SelectableList::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    refresh();
}

}  // namespace vorn_widgets::lists::select
