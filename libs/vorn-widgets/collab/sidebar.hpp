#pragma once
// The scrolling list of a document's comment threads: with a resolve handler, an open/resolved filter with
// counts; an empty-state message when nothing is listed; one selectable entry ("pick-{id}") per listed thread
// around its card ("thread-{id}"). Only the active thread's card gets the reply box:
//
//     auto* list = new CommentSidebar("doc-review-comments", threads, pane);
//     list->set_active("7");
//     list->set_reply(reply_input, [this] { send_reply(); });
//     list->on_select([this](const QString& id) { select_thread(id); });   // then set_active(id)
//
// The sidebar changes no thread: selection, resolving and reactions go to the owner's handlers. The one
// thing it keeps itself is the filter's choice, open threads at first.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/buttons/pressable.hpp"
#include "vorn-widgets/collab/comments.hpp"

namespace vorn_widgets::buttons {
class SegmentedControl;
}
namespace vorn_widgets::feedback {
class EmptyState;
}

namespace vorn_widgets::collab::sidebar {

using comments::CommentThread;
using comments::CommentThreadData;

// One listed thread: a list item named by its opening comment ("Ada: Is this right?"), selected while its
// thread is active, a tab stop whose frame turns `focus` under the pointer and while it has the keyboard.
// While pickable a click or a plain Enter or Space emits `clicked`; the active thread's entry is never
// pickable and only keeps its tab stop.
class ThreadEntry : public buttons::Pressable {
    Q_OBJECT
  public:
    ThreadEntry(const CommentThreadData& data, bool active, std::size_t position, std::size_t count,
                QWidget* parent);

    CommentThread* card() const { return card_; }
    const QString& thread_id() const { return thread_id_; }
    bool active() const { return active_; }
    // Place among the listed entries, from 1, and how many are listed.
    std::size_t position() const { return position_; }
    std::size_t count() const { return count_; }
    void set_pickable(bool pickable) { set_mode(pickable ? Mode::Active : Mode::Busy); }

    QAccessible::Role a11y_role() const override { return QAccessible::ListItem; }
    void a11y_state(QAccessible::State& s) const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    QString thread_id_;
    bool active_;
    std::size_t position_, count_;
    CommentThread* card_;
    // Under the pointer, pickable or not.
    bool pointed_ = false;
};

class CommentSidebar : public QWidget {
    Q_OBJECT
  public:
    using SelectHandler = std::function<void(const QString& thread)>;
    using ResolveHandler = std::function<void(const QString& thread, bool resolved)>;
    using ReactHandler =
        std::function<void(const QString& thread, std::size_t comment, const QString& emoji)>;

    // Listing a thread without comments stops the program.
    CommentSidebar(std::string_view id, std::vector<CommentThreadData> threads, QWidget* parent = nullptr);

    void set_threads(std::vector<CommentThreadData> threads);
    // An id that names no thread is logged once and leaves no thread active.
    void set_active(std::optional<QString> thread);
    void set_reply(forms::text::TextInput* input, comments::SendHandler send);
    void on_select(SelectHandler handler);
    // With a resolve handler the filter shows.
    void on_resolve(ResolveHandler handler);
    void on_react(ReactHandler handler);

    // The filter ("filter") while shown, and its choice.
    buttons::SegmentedControl* filter() const { return filter_; }
    bool show_resolved() const { return show_resolved_; }
    // The empty state ("empty") while nothing is listed.
    feedback::EmptyState* empty_state() const { return empty_; }
    QString empty_title() const { return empty_title_; }
    const std::vector<ThreadEntry*>& entries() const { return entries_; }

  private:
    void rebuild();

    std::string id_;
    std::vector<CommentThreadData> threads_;
    std::optional<QString> active_;
    QPointer<forms::text::TextInput> reply_input_;
    comments::SendHandler send_;
    SelectHandler select_;
    ResolveHandler resolve_;
    ReactHandler react_;
    bool show_resolved_ = false;
    std::optional<QString> gone_logged_;

    QWidget* list_;
    QWidget* page_ = nullptr;
    buttons::SegmentedControl* filter_ = nullptr;
    feedback::EmptyState* empty_ = nullptr;
    QString empty_title_;
    std::vector<ThreadEntry*> entries_;
};

}  // namespace vorn_widgets::collab::sidebar
