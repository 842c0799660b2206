#pragma once
// The review pane as the user sees it, drawn from its `Review` model: the track-changes switch with
// accept-all and reject-all, the tabs between comments and changes, the notes about comments whose time could
// not be read, the comment sidebar with its reply box and its open/resolved filter, and one row per tracked
// change with accept and reject. The view keeps no state of its own but the reply box; `redraw` follows the
// model and the view's pushed states.
//
//   auto* pane = new ReviewView(new Review(engine, start_read), parent);   // the pane owns the model
//   pane->review().set_view(view, handle);
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "vorn-doc/review/review.hpp"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace vorn_widgets::buttons {
class Button;
class SegmentedControl;
}  // namespace vorn_widgets::buttons
namespace vorn_widgets::collab::sidebar {
class CommentSidebar;
}
namespace vorn_widgets::feedback {
class EmptyState;
}
namespace vorn_widgets::forms {
class Switch;
namespace text {
class TextInput;
}
}  // namespace vorn_widgets::forms
namespace vorn_widgets::layout::scroll {
class ScrollArea;
}
namespace vorn_widgets::lists::item {
class List;
}

namespace vorn_doc::review {

// One text per note: "doc.review.unread" with the note's author, time text and error.
std::vector<QString> unreadable_time_texts(const std::vector<TimeNote>& notes);

class ReviewView : public QWidget {
  public:
    // Takes `review` as its child.
    explicit ReviewView(Review* review, QWidget* parent = nullptr);
    ~ReviewView() override;

    Review& review() const { return *review_; }
    vorn_widgets::forms::text::TextInput* reply_box() const { return reply_.get(); }
    // Shows the model's state and the ".uno:TrackChanges" state of its view.
    void redraw();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void draw_header();
    void draw_tabs();
    void draw_notes();
    void draw_changes();
    void send_reply();

    Review* review_;
    // The reply box outlives the sidebar's rows, which hand it back when they go.
    std::unique_ptr<vorn_widgets::forms::text::TextInput> reply_;
    QVBoxLayout* column_;
    QHBoxLayout* header_;
    QHBoxLayout* below_header_;  // holds the accept-all and reject-all buttons when the header is too narrow
    QWidget* all_buttons_;
    vorn_widgets::forms::Switch* track_;
    vorn_widgets::buttons::Button* accept_all_;
    vorn_widgets::buttons::Button* reject_all_;
    vorn_widgets::buttons::SegmentedControl* tabs_ = nullptr;
    std::vector<QString> tab_labels_;
    QWidget* notes_;  // the scroll area, shown while there are notes
    QLabel* notes_text_;
    vorn_widgets::collab::sidebar::CommentSidebar* comments_;
    vorn_widgets::feedback::EmptyState* none_;
    vorn_widgets::layout::scroll::ScrollArea* changes_;
    std::vector<RedlineEntry> shown_changes_;
    // What the sidebar shows: the window draws at every change of the view, and the sidebar keeps the
    // reply box's focus only across real changes.
    std::vector<CommentThreadData> shown_threads_;
    std::optional<QString> shown_active_;
};

}  // namespace vorn_doc::review
