/*
 * Turns a list of comment threads into a column of focusable entries, each wrapping a card. New
 * threads, a new resolve handler or a filter change go through rebuild(), which counts, filters
 * and lays out the column and ends in refresh(). The other setters call refresh() alone, which
 * hands the active id, the reply box and the handlers to the cards already there. Moving widgets
 * can cost the reply input its focus, so typing() is read first and passed along. Clicks and card
 * actions travel back out through the stored handlers with the thread's id.
 */
#include "vorn-widgets/collab/sidebar.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/feedback/states.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/primitives/accessible.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::collab::sidebar {

namespace {

constexpr const char* target = "vorn_widgets::collab::sidebar";

// Enter on the keypad arrives with the keypad bit set, so that bit is masked out and the key
// counts as unmodified. Shift, Ctrl or Alt still make this false.
bool plain(const QKeyEvent* e) {
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier;
}

}  // namespace

ThreadEntry::ThreadEntry(const CommentThreadData& data, QWidget* parent)
    : Pressable(parent), thread_id_(data.id) {
    // Not pickable until refresh() has decided, since that depends on the active thread and on
    // there being a select handler.
    set_pickable(false);
    setObjectName(QStringLiteral("pick-") + data.id);
    // Needs at least one comment; rebuild() stops the program on an empty thread before it gets
    // here.
    const auto& first = data.comments.front();
    setAccessibleName(first.author.name + QStringLiteral(": ") + first.body);
    auto* box = new QVBoxLayout(this);
    // The 1 px margin keeps the card off the entry's edge, where paintEvent draws the frame; a
    // card laid edge to edge would cover it.
    box->setContentsMargins(1, 1, 1, 1);
    card_ = new CommentThread(QStringLiteral("thread-").append(data.id).toStdString(), data, this);
    box->addWidget(card_);
}

void ThreadEntry::set_active(bool active) {
    active_ = active;
    card_->set_active(active);
}

void ThreadEntry::set_place(std::size_t position, std::size_t count) {
    position_ = position;
    count_ = count;
}

void ThreadEntry::a11y_state(QAccessible::State& s) const {
    s.selectable = true;
    s.selected = active_;
}

void ThreadEntry::paintEvent(QPaintEvent*) {
    if (!pointed_ && !hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    buttons::BoxLook look;
    look.border = th().palette.focus;
    look.radius = 6 * th().radius_scale;
    buttons::paint_box(p, QRectF(rect()), look);
}

// The flag changes before the base handler runs, so a repaint started there already sees the new
// value.
void ThreadEntry::enterEvent(QEnterEvent* e) {
    pointed_ = true;
    Pressable::enterEvent(e);
}

void ThreadEntry::leaveEvent(QEvent* e) {
    pointed_ = false;
    Pressable::leaveEvent(e);
}

// Enter, Return and Space do not reach Pressable's key handling: they either emit `clicked` here
// or are ignored, which lets the event go on to the parent widget. Auto-repeats are ignored too,
// so holding the key down selects once.
void ThreadEntry::keyPressEvent(QKeyEvent* e) {
    const bool key = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
    if (!key) return Pressable::keyPressEvent(e);
    // Only a plain press selects; with a modifier the key travels on.
    if (mode() == Mode::Active && plain(e) && !e->isAutoRepeat()) {
        e->accept();
        Q_EMIT clicked();
        return;
    }
    e->ignore();
}

CommentSidebar::CommentSidebar(std::string_view id, std::vector<CommentThreadData> threads, QWidget* parent)
    : QWidget(parent), id_(id), threads_(std::move(threads)) {
    vorn_qt::ids::set_id(this, id);
    primitives::set_accessible_role(this, QAccessible::List);
    setAccessibleName(i18n::tr("comments.list"));
    // Becomes column_->parentWidget(), which rebuild() uses as the parent of the filter, the empty
    // state and the entries.
    auto* page = new QWidget;
    column_ = new QVBoxLayout(page);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(12);
    column_->setAlignment(Qt::AlignTop);
    auto* area = new layout::scroll::ScrollArea("scroll", page, layout::scroll::Axes::Vertical, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(area);
    rebuild();
}

void CommentSidebar::set_threads(std::vector<CommentThreadData> threads) {
    threads_ = std::move(threads);
    rebuild();
}

// The id is kept even when no thread has it, so a later set_threads() that brings the thread makes
// it active without another call.
void CommentSidebar::set_active(std::optional<QString> thread) {
    active_ = std::move(thread);
    refresh(typing());
}

void CommentSidebar::set_reply(forms::text::TextInput* input, comments::SendHandler send) {
    reply_input_ = input;
    send_ = std::move(send);
    refresh(typing());
}

void CommentSidebar::on_select(SelectHandler handler) {
    select_ = std::move(handler);
    refresh(typing());
}

// A refresh would not do: whether a handler exists decides if the filter is there and which
// threads are listed.
void CommentSidebar::on_resolve(ResolveHandler handler) {
    resolve_ = std::move(handler);
    rebuild();
}

void CommentSidebar::on_react(ReactHandler handler) {
    react_ = std::move(handler);
    refresh(typing());
}

namespace {
// Takes `w` out of the list; it goes once the event that asked for this has returned.
void retire(QVBoxLayout* column, QWidget* w) {
    column->removeWidget(w);
    // Deletion waits for the event loop, so hiding is what takes the widget off the screen now.
    w->hide();
    w->deleteLater();
}
}  // namespace

bool CommentSidebar::typing() const { return reply_input_ && reply_input_->hasFocus(); }

void CommentSidebar::rebuild() {
    const bool was_typing = typing();
    // The entry that had the keyboard gets it back when its thread is still listed.
    std::optional<QString> focused;
    for (auto* e : entries_)
        if (e->hasFocus()) focused = e->thread_id();
    if (filter_) retire(column_, filter_);
    if (empty_) retire(column_, empty_);
    filter_ = nullptr;
    empty_ = nullptr;
    empty_title_.clear();

    const bool filtering = static_cast<bool>(resolve_);
    // Without a resolve handler the stored choice is ignored but not cleared, so it applies again
    // once a handler returns.
    const bool show_resolved = filtering && show_resolved_;
    std::size_t open = 0;
    for (const auto& t : threads_) open += t.resolved ? 0 : 1;
    const std::size_t resolved = threads_.size() - open;

    if (filtering) {
        filter_ = new buttons::SegmentedControl("filter", column_->parentWidget());
        filter_->set_size(buttons::Size::Small);
        const std::string n_open = std::to_string(open), n_resolved = std::to_string(resolved);
        filter_->add_segment("open", i18n::tr("comments.open", {{"n", n_open}}));
        filter_->add_segment("resolved", i18n::tr("comments.resolved", {{"n", n_resolved}}));
        // Set before `changed` is connected, so this cannot start another rebuild.
        filter_->set_selected(show_resolved ? "resolved" : "open");
        connect(filter_, &buttons::SegmentedControl::changed, this, [this](const QString& key) {
            show_resolved_ = key == QLatin1String("resolved");
            // Retires the very control whose signal is being delivered, which is why retire()
            // defers the deletion.
            rebuild();
        });
        column_->addWidget(filter_);
    }

    // Points into threads_, which must stay unchanged until the entries below are built.
    std::vector<const CommentThreadData*> shown;
    for (const auto& t : threads_)
        if (!filtering || t.resolved == show_resolved) shown.push_back(&t);

    if (shown.empty()) {
        empty_title_ = i18n::tr(!filtering      ? "comments.none"
                                : show_resolved ? "comments.none_resolved"
                                                : "comments.none_open");
        empty_ = new feedback::EmptyState("empty", primitives::IconName::MessageSquare, empty_title_,
                                          column_->parentWidget());
        column_->addWidget(empty_);
    }

    std::vector<ThreadEntry*> old = std::move(entries_);
    entries_.clear();
    // The old entries all leave the column first, so adding them back one by one gives the new
    // order, below the filter.
    for (auto* e : old) column_->removeWidget(e);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const CommentThreadData& t = *shown[i];
        if (t.comments.empty())
            vorn::contract_stop(fmt::format("thread {} has no comment", t.id.toStdString()));
        ThreadEntry* entry = nullptr;
        // An entry is reused when its card's data equals the thread, so an edited thread gets a
        // new entry even under the same id. A reused one is nulled in `old`: two equal threads
        // cannot share a widget, and the last pass over `old` deletes just what was not taken.
        const auto same =
            std::find_if(old.begin(), old.end(), [&](ThreadEntry* e) { return e && e->card()->data() == t; });
        if (same != old.end()) {
            entry = *same;
            *same = nullptr;
        } else {
            entry = new ThreadEntry(t, column_->parentWidget());
            // Copied because the entry can outlive `t`: set_threads() replaces threads_ while
            // reused entries keep this connection.
            const QString id = t.id;
            connect(entry, &buttons::Pressable::clicked, this, [this, id] {
                vorn_platform::logging::info(target, "comment sidebar: {}", id.toStdString());
                if (select_) select_(id);
            });
        }
        entry->set_place(i + 1, shown.size());
        column_->addWidget(entry);
        entry->show();
        entries_.push_back(entry);
    }
    for (auto* e : old)
        if (e) {
            e->hide();
            e->deleteLater();
        }
    refresh(was_typing);
    for (auto* e : entries_)
        if (focused && e->thread_id() == *focused && !e->hasFocus()) e->setFocus(Qt::OtherFocusReason);
}

void CommentSidebar::refresh(bool was_typing) {
    bool listed = false;
    if (active_) {
        // Looks through all threads, not just the listed ones: an active thread hidden by the
        // filter is not reported as gone, though no entry is chosen for it.
        for (const auto& t : threads_) listed = listed || t.id == *active_;
        if (!listed && gone_logged_ != active_) {
            vorn_platform::logging::error(target, "comment sidebar: thread {} is gone; none active",
                                          active_->toStdString());
            gone_logged_ = active_;
        }
    }
    // Forgetting the id once it is found or cleared lets a later loss of the same thread be logged
    // again.
    if (!active_ || listed) gone_logged_.reset();

    ThreadEntry* chosen = nullptr;
    for (auto* e : entries_) {
        const bool active = active_ && *active_ == e->thread_id();
        if (active) chosen = e;
        e->set_active(active);
        e->set_pickable(!active && select_);
        CommentThread* card = e->card();
        // The shared reply input leaves the other cards in this loop, before the chosen card takes
        // it after the loop.
        if (!active) card->set_reply(nullptr, {});
        // The callbacks hold the id by value and look up the handler when they run, so they call
        // the current one.
        const QString id = e->thread_id();
        if (resolve_)
            card->on_resolve([this, id](bool state) {
                if (resolve_) resolve_(id, state);
            });
        else
            card->on_resolve({});
        if (react_)
            card->on_react([this, id](std::size_t n, const QString& emoji) {
                if (react_) react_(id, n, emoji);
            });
        else
            card->on_react({});
    }
    if (chosen) {
        chosen->card()->set_reply(reply_input_, [this] {
            if (send_) send_();
        });
        // Moving the reply box takes the keyboard from a reply being typed; the new box gives it back.
        if (was_typing && chosen->card()->reply()) chosen->card()->reply()->keep_focus();
    }
}

}  // namespace vorn_widgets::collab::sidebar
