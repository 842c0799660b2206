#pragma once
// The review pane's state: the active tab's comments as threads, the notes about comments whose time
// could not be read, and the tracked changes, kept in step with the tab's document view; and the commands
// the pane runs on that view. The pane's widget draws this state and calls the operations below.
//
//   auto* review = new Review(engine, start_read, window);   // start_read runs the read off the UI thread
//   review->set_view(view, handle);                          // every frame: the active tab's view
//   connect(review, &Review::text_event, ...);               // failures, for a toast
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-doc/panes/bound_view.hpp"
#include "vorn-doc/review/threads.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/off.hpp"
#include "vorn-office/panel/pane_feed.hpp"

namespace vorn_doc::review {

using vorn_lok::client::DocHandle;
// The comments, then the tracked changes, of one document, read under one hold of the worker lock.
using ReviewLists = vorn_lok::view::off::ReviewLists;
using vorn_lok::client::WorkerLock;
using vorn_lok::review::RedlineEntry;
using vorn_lok::view::LokView;

class Review : public QObject {
    Q_OBJECT
  public:
    // Starts one read of the lists of the view keyed `key` off the UI thread; its result comes back
    // through `apply_read`.
    using StartRead =
        std::function<void(std::shared_ptr<WorkerLock> engine, DocHandle doc, std::uint64_t key)>;

    Review(std::shared_ptr<WorkerLock> engine, StartRead start_read, QObject* parent = nullptr);

    // The active tab's view and document (none: no tab). The same view again changes nothing.
    void set_view(LokView* view, const DocHandle& doc);
    // New lists from the engine: threads rebuilt, the selection and the tab kept.
    void apply_lists(std::vector<CommentEntry> comments, std::vector<RedlineEntry> changes);
    // A read's result for the view keyed `key`; dropped when the pane shows another view by now.
    void apply_read(std::uint64_t key, vorn::Result<ReviewLists> lists);
    // Selects the comment and, when the pane has a view and a comment has the id, moves the cursor to it.
    void select(const std::string& id);
    // Answers the selected comment with the text as given (the view trims it before). False when nothing
    // was queued: no comment is selected, or the view refused the command.
    bool reply(const std::string& text);
    // Queues one command of the table on the view; a refusal is emitted as "{id}: {why}". False when
    // nothing was queued.
    bool run(std::string_view command, std::vector<std::string> args);
    void set_changes_tab(bool shown);

    // The key reads carry for a view.
    static std::uint64_t view_key(const LokView* view) { return panes::BoundView::key_of(view); }
    std::optional<std::uint64_t> shown_view_key() const;
    // The view the pane follows; none without one or once it is gone.
    LokView* view() const { return bound_ ? bound_->view() : nullptr; }
    bool read_in_flight() const { return bound_ && reads_.in_flight; }
    const std::vector<CommentEntry>& raw_comments() const { return raw_comments_; }
    const std::vector<CommentThreadData>& threads() const { return threads_; }
    const std::vector<TimeNote>& unreadable_times() const { return unreadable_times_; }
    const std::vector<RedlineEntry>& changes() const { return changes_; }
    const std::optional<std::string>& selected() const { return selected_; }
    bool changes_tab() const { return changes_tab_; }

  Q_SIGNALS:
    void changed();
    void text_event(const std::string& text);

  private:
    // Starts a read when none is in flight and the document moved on since the last one started.
    void reread();

    std::optional<panes::BoundView> bound_;
    vorn_office::panel::ReviewReads reads_;  // of the bound view
    std::vector<CommentEntry> raw_comments_;
    std::vector<CommentThreadData> threads_;
    std::vector<TimeNote> unreadable_times_;
    std::vector<RedlineEntry> changes_;
    std::shared_ptr<WorkerLock> engine_;
    StartRead start_read_;
    std::optional<std::string> selected_;
    bool changes_tab_ = false;
};

}  // namespace vorn_doc::review
