/*
 * Keeps the review lists of one bound view and sends the pane's commands to it. Binding a view
 * calls reread, which may start a read through the injected function; the result returns to
 * apply_read, which stores the lists, signals the change and calls reread again. Commands only
 * queue work on the view, so their effect reaches the lists through a later read. The view's key
 * ties a result to its binding.
 */
#include "vorn-doc/review/review.hpp"

#include <QString>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_doc::review {

namespace logging = vorn_platform::logging;

constexpr std::string_view kTarget = "vorn_doc::review";

Review::Review(std::shared_ptr<WorkerLock> engine, StartRead start_read, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), start_read_(std::move(start_read)) {}

std::optional<std::uint64_t> Review::shown_view_key() const {
    if (!bound_) return std::nullopt;
    return bound_->key;
}

void Review::set_view(LokView* view, const DocHandle& doc) {
    if (!panes::rebinds(bound_, view)) return;
    bound_.reset();
    // Forgets a read still running for the old view, so it can't hold back the new view's first
    // one; its late result fails the key check in apply_read.
    reads_ = {};
    selected_.reset();
    raw_comments_.clear();
    threads_.clear();
    unreadable_times_.clear();
    changes_.clear();
    Q_EMIT changed();
    if (!view) return;
    bound_.emplace(view, doc, this, [this] { reread(); });
    reread();
}

void Review::reread() {
    if (!bound_ || !bound_->view()) return;
    vorn_office::panel::review_view_changed(reads_, *bound_->view(),
                                            [this] { start_read_(engine_, bound_->doc, bound_->key); });
}

void Review::apply_lists(std::vector<CommentEntry> comments, std::vector<RedlineEntry> changes) {
    ReviewThreads shown = build_threads(comments);
    for (const TimeNote& note : shown.notes)
        logging::error(kTarget, "doc: a bad comment time {}: {}", note.time, note.error);
    // The counts and notes are logged before the moves below empty their sources.
    logging::info(kTarget, "doc: review lists {} notes, {} changes", comments.size(), changes.size());
    raw_comments_ = std::move(comments);
    threads_ = std::move(shown.threads);
    unreadable_times_ = std::move(shown.notes);
    changes_ = std::move(changes);
}

void Review::apply_read(std::uint64_t key, vorn::Result<ReviewLists> lists) {
    if (!bound_ || bound_->key != key) return;
    // Cleared even when the read failed, or the reread below would find a read still in flight.
    reads_.in_flight = false;
    if (lists)
        apply_lists(std::move(lists->comments), std::move(lists->redlines));
    else
        Q_EMIT text_event("the review lists are unreadable: " + lists.error().message);
    Q_EMIT changed();
    // Picks up edits made to the document while this read was running.
    reread();
}

void Review::select(const std::string& id) {
    // Kept even when no listed comment has this id; only the move of the cursor depends on finding
    // one.
    selected_ = id;
    const auto comment = std::find_if(raw_comments_.begin(), raw_comments_.end(),
                                      [&](const CommentEntry& c) { return c.id == id; });
    if (comment != raw_comments_.end() && bound_ && bound_->view()) bound_->view()->reveal(comment->anchor);
    Q_EMIT changed();
}

bool Review::reply(const std::string& text) {
    if (!selected_) return false;
    return run("comment.reply", {*selected_, text});
}

bool Review::run(std::string_view command, std::vector<std::string> args) {
    if (!bound_ || !bound_->view()) return false;
    logging::info(kTarget, "doc: review runs {}", command);
    auto queued = bound_->view()->run_command(command, args);
    if (!queued) Q_EMIT text_event(std::string(command) + ": " + queued.error().message);
    // True means the view queued the command, not that the engine has carried it out.
    return queued.has_value();
}

void Review::set_changes_tab(bool shown) {
    if (changes_tab_ == shown) return;
    changes_tab_ = shown;
    Q_EMIT changed();
}

}  // namespace vorn_doc::review
