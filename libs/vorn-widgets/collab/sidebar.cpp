#include "vorn-widgets/collab/sidebar.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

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
theme::Theme& th() { return theme::Theme::global(); }

bool plain(const QKeyEvent* e) {
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier;
}

}  // namespace

ThreadEntry::ThreadEntry(const CommentThreadData& data, bool active, std::size_t position, std::size_t count,
                         QWidget* parent)
    : Pressable(parent), thread_id_(data.id), active_(active), position_(position), count_(count) {
    set_pickable(false);
    setObjectName(QStringLiteral("pick-") + data.id);
    const auto& first = data.comments.front();
    setAccessibleName(first.author.name + QStringLiteral(": ") + first.body);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(1, 1, 1, 1);
    card_ = new CommentThread(QStringLiteral("thread-").append(data.id).toStdString(), data, this);
    card_->set_active(active);
    box->addWidget(card_);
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

void ThreadEntry::enterEvent(QEnterEvent* e) {
    pointed_ = true;
    Pressable::enterEvent(e);
}

void ThreadEntry::leaveEvent(QEvent* e) {
    pointed_ = false;
    Pressable::leaveEvent(e);
}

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
    list_ = new QWidget;
    auto* list_box = new QVBoxLayout(list_);
    list_box->setContentsMargins(0, 0, 0, 0);
    auto* area = new layout::scroll::ScrollArea("scroll", list_, layout::scroll::Axes::Vertical, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(area);
    rebuild();
}

void CommentSidebar::set_threads(std::vector<CommentThreadData> threads) {
    threads_ = std::move(threads);
    rebuild();
}

void CommentSidebar::set_active(std::optional<QString> thread) {
    active_ = std::move(thread);
    rebuild();
}

void CommentSidebar::set_reply(forms::text::TextInput* input, comments::SendHandler send) {
    reply_input_ = input;
    send_ = std::move(send);
    rebuild();
}

void CommentSidebar::on_select(SelectHandler handler) {
    select_ = std::move(handler);
    rebuild();
}

void CommentSidebar::on_resolve(ResolveHandler handler) {
    resolve_ = std::move(handler);
    rebuild();
}

void CommentSidebar::on_react(ReactHandler handler) {
    react_ = std::move(handler);
    rebuild();
}

void CommentSidebar::rebuild() {
    // The entry that had the keyboard gets it back when its thread is still listed.
    std::optional<QString> focused;
    for (auto* e : entries_)
        if (e->hasFocus()) focused = e->thread_id();
    const bool typing = reply_input_ && reply_input_->hasFocus();
    // The old page may be the sender of the signal that asked for this; it goes once that returns.
    if (page_) {
        list_->layout()->removeWidget(page_);
        page_->hide();
        page_->deleteLater();
    }
    filter_ = nullptr;
    empty_ = nullptr;
    empty_title_.clear();
    entries_.clear();

    const bool filtering = static_cast<bool>(resolve_);
    const bool show_resolved = filtering && show_resolved_;
    std::size_t open = 0;
    for (const auto& t : threads_) open += t.resolved ? 0 : 1;
    const std::size_t resolved = threads_.size() - open;

    bool active_listed = false;
    if (active_) {
        for (const auto& t : threads_) active_listed = active_listed || t.id == *active_;
        if (!active_listed && gone_logged_ != active_) {
            vorn_platform::logging::error(target, "comment sidebar: thread {} is gone; none active",
                                          active_->toStdString());
            gone_logged_ = active_;
        }
    }
    if (!active_ || active_listed) gone_logged_.reset();

    page_ = new QWidget(list_);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignTop);

    if (filtering) {
        filter_ = new buttons::SegmentedControl("filter", page_);
        filter_->set_size(buttons::Size::Small);
        const std::string n_open = std::to_string(open), n_resolved = std::to_string(resolved);
        filter_->add_segment("open", i18n::tr("comments.open", {{"n", n_open}}));
        filter_->add_segment("resolved", i18n::tr("comments.resolved", {{"n", n_resolved}}));
        filter_->set_selected(show_resolved ? "resolved" : "open");
        connect(filter_, &buttons::SegmentedControl::changed, this, [this](const QString& key) {
            show_resolved_ = key == QLatin1String("resolved");
            rebuild();
        });
        column->addWidget(filter_);
    }

    std::vector<const CommentThreadData*> shown;
    for (const auto& t : threads_)
        if (!filtering || t.resolved == show_resolved) shown.push_back(&t);

    if (shown.empty()) {
        empty_title_ = i18n::tr(!filtering      ? "comments.none"
                                : show_resolved ? "comments.none_resolved"
                                                : "comments.none_open");
        empty_ = new feedback::EmptyState("empty", primitives::IconName::MessageSquare, empty_title_, page_);
        column->addWidget(empty_);
    }

    for (std::size_t i = 0; i < shown.size(); ++i) {
        const CommentThreadData& t = *shown[i];
        if (t.comments.empty())
            vorn::contract_stop(fmt::format("thread {} has no comment", t.id.toStdString()));
        const bool active = active_ && *active_ == t.id;
        auto* entry = new ThreadEntry(t, active, i + 1, shown.size(), page_);
        CommentThread* card = entry->card();
        const QString id = t.id;
        if (active && reply_input_) {
            card->set_reply(reply_input_, [this] {
                if (send_) send_();
            });
            if (typing && card->reply()) card->reply()->keep_focus();
        }
        if (resolve_)
            card->on_resolve([this, id](bool state) {
                if (resolve_) resolve_(id, state);
            });
        if (react_)
            card->on_react([this, id](std::size_t n, const QString& emoji) {
                if (react_) react_(id, n, emoji);
            });
        if (!active && select_) {
            entry->set_pickable(true);
            connect(entry, &buttons::Pressable::clicked, this, [this, id] {
                vorn_platform::logging::info(target, "comment sidebar: {}", id.toStdString());
                if (select_) select_(id);
            });
        }
        column->addWidget(entry);
        entries_.push_back(entry);
    }
    list_->layout()->addWidget(page_);
    page_->show();
    for (auto* e : entries_)
        if (focused && e->thread_id() == *focused) e->setFocus(Qt::OtherFocusReason);
}

}  // namespace vorn_widgets::collab::sidebar
