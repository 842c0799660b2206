/*
 * Builds its widgets once, then keeps them in step with the `Review` model. A click calls the
 * model, which runs an engine command or changes the tab or the selection, and the model's
 * `changed` signal leads back to `redraw`. Drawing compares the threads, the active thread, the
 * change rows and the tab labels with copies of what was last shown, and replaces only what
 * differs. The button and row handlers hold a reference to the model, which lives as a child of
 * the pane.
 */
#include "vorn-doc/review/review_view.hpp"

#include <QHBoxLayout>
#include <QStringList>
#include <QVBoxLayout>

#include <string>

#include "vorn-qt/ids.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/collab/sidebar.hpp"
#include "vorn-widgets/feedback/states.hpp"
#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/lists/item.hpp"
#include "vorn-widgets/primitives/tone_label.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_doc::review {

namespace {

using vorn_ui::i18n::i18n_text;
using vorn_widgets::buttons::Button;
using vorn_widgets::buttons::IconButton;
using vorn_widgets::lists::item::List;
using vorn_widgets::lists::item::ListItem;
using vorn_widgets::primitives::IconName;
namespace ids = vorn_qt::ids;
namespace scroll = vorn_widgets::layout::scroll;

// The key looked up among the view's command states; the toggle itself goes out as `track.toggle`.
constexpr std::string_view kTrackState = ".uno:TrackChanges";
constexpr int kPadding = 12;
constexpr int kGap = 8;
// Beyond this height the notes scroll, so a long list of them cannot squeeze out the comments
// below.
constexpr int kNotesHeight = 96;

// The pane's one text holding every note, a line each.
class NotesText : public vorn_widgets::primitives::ToneLabel {
  public:
    NotesText() : ToneLabel({}, &vorn_widgets::theme::Palette::warning, 12) {
        ids::set_id(this, "doc-review-unread");
        // Author names and time texts come from the document: they may be long, and a name such as
        // `<b>` has to show as typed.
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
    }
};

// A change row's accept or reject: the row's index as the command's one argument.
void apply_review_command(Review& review, std::string_view command, std::uint64_t index) {
    review.run(command, {std::to_string(index)});
}

// `command` is both the button's id and what a click runs. The handler keeps the view itself, not
// a copy of its text, so callers must pass text that outlives the button, such as a literal.
Button* review_all_button(Review& review, std::string_view command, std::string_view label_key) {
    auto* button = new Button(command, i18n_text(label_key));
    button->set_size(vorn_widgets::buttons::Size::Small);
    QObject::connect(button, &Button::clicked, button, [&review, command] { review.run(command, {}); });
    return button;
}

// The ids carry the engine's index, not the row's place: a change with index 5 gives
// `doc-review-change[5]`, `track.accept[5]` and `track.reject[5]` wherever it stands in the list.
ListItem* review_change_row(Review& review, const RedlineEntry& change, const QString& accept,
                            const QString& reject) {
    auto* row = new ListItem(ids::indexed("doc-review-change", change.index).toStdString(),
                             QString::fromStdString(change.description));
    row->detail(QString::fromStdString(change.author));
    auto* actions = new QWidget;
    auto* line = new QHBoxLayout(actions);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    // Copied, as is the rectangle below, because `draw_changes` replaces the list holding `change`
    // before it deletes the old rows.
    const std::uint64_t index = change.index;
    for (auto [command, icon, tip] : {std::tuple{"track.accept", IconName::Check, &accept},
                                      std::tuple{"track.reject", IconName::X, &reject}}) {
        auto* button = new IconButton(ids::indexed(command, index).toStdString(), icon, actions);
        button->set_label(*tip);
        QObject::connect(button, &IconButton::clicked, button, [&review, command = command, index] {
            apply_review_command(review, command, index);
        });
        line->addWidget(button);
    }
    row->trailing(actions);
    // A change without a range gets no click handler, so its row is not clickable, while its two
    // buttons still work.
    if (change.range)
        row->on_click([&review, rect = *change.range](const auto&) {
            // Asked for at the click, since the model may have no view or have been given another
            // one after the row was built.
            if (auto* view = review.view()) view->reveal(rect);
        });
    return row;
}

}  // namespace

std::vector<QString> unreadable_time_texts(const std::vector<TimeNote>& notes) {
    std::vector<QString> texts;
    texts.reserve(notes.size());
    for (const TimeNote& note : notes)
        texts.push_back(i18n_text("doc.review.unread",
                                  {{"author", note.author}, {"at", note.time}, {"error", note.error}}));
    return texts;
}

ReviewView::ReviewView(Review* review, QWidget* parent)
    : QWidget(parent), review_(review), reply_(std::make_unique<vorn_widgets::forms::text::TextInput>()) {
    ids::set_id(this, "doc-review");
    ids::set_id(reply_.get(), "doc-review-reply");
    review_->setParent(this);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column_->setSpacing(kGap);

    track_ = new vorn_widgets::forms::Switch("doc-review-track", false);
    track_->set_label(i18n_text("doc.review.track"));
    // The engine toggles; the switch follows its next pushed state.
    connect(track_, &vorn_widgets::forms::Switch::toggled, this,
            [this](bool) { review_->run("track.toggle", {}); });
    accept_all_ = review_all_button(*review_, "track.accept_all", "doc.review.accept_all");
    reject_all_ = review_all_button(*review_, "track.reject_all", "doc.review.reject_all");
    all_buttons_ = new QWidget;
    auto* buttons = new QHBoxLayout(all_buttons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(kGap);
    buttons->addWidget(accept_all_);
    buttons->addWidget(reject_all_);
    // Both lines exist from the start and the buttons begin in the header; `resizeEvent` moves
    // them between the two. The stretch in the second line keeps them at the right edge there too.
    header_ = new QHBoxLayout;
    header_->setSpacing(kGap);
    header_->addWidget(track_);
    header_->addStretch(1);
    header_->addWidget(all_buttons_);
    below_header_ = new QHBoxLayout;
    below_header_->addStretch(1);
    column_->addLayout(header_);
    column_->addLayout(below_header_);

    notes_text_ = new NotesText;
    auto* notes = new scroll::ScrollArea("doc-review-unread-scroll", notes_text_);
    notes->setMaximumHeight(kNotesHeight);
    notes_ = notes;

    comments_ = new vorn_widgets::collab::sidebar::CommentSidebar("doc-review-comments", {});
    comments_->on_select([this](const QString& id) { review_->select(id.toStdString()); });
    // The sidebar only borrows the box; the pane's `reply_` still owns it.
    comments_->set_reply(reply_.get(), [this] { send_reply(); });
    // The engine toggles the thread's opening comment either way; the next list read moves the thread
    // between the filter's open and resolved lists.
    comments_->on_resolve(
        [this](const QString& thread, bool) { review_->run("comment.resolve", {thread.toStdString()}); });
    none_ = new vorn_widgets::feedback::EmptyState("doc-review-none", IconName::Check,
                                                   i18n_text("doc.review.none"));
    auto* rows = new QWidget;
    auto* rows_column = new QVBoxLayout(rows);
    rows_column->setContentsMargins(0, 0, 0, 0);
    // This stretch stays the last item for good: `draw_changes` inserts the list before it and
    // takes a count above 1 to mean that a list is there.
    rows_column->addStretch(1);
    changes_ = new scroll::ScrollArea("doc-review-scroll", rows);

    // The first call appends the tab control to the column, so it has to come after the header
    // lines and before the notes and the contents.
    draw_tabs();
    column_->addWidget(notes_);
    // These three share one place: `redraw` shows exactly one of them, and it gets all the height
    // left over.
    for (QWidget* content :
         {static_cast<QWidget*>(comments_), static_cast<QWidget*>(none_), static_cast<QWidget*>(changes_)})
        column_->addWidget(content, 1);

    connect(review_, &Review::changed, this, [this] { redraw(); });
    redraw();
}

// Defined here because the header only declares `TextInput`, and the `unique_ptr` needs the whole
// type to delete it.
ReviewView::~ReviewView() = default;

void ReviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The buttons go below the switch when the three do not fit one line (a narrow panel, longer texts).
    const int line = track_->sizeHint().width() + kGap + all_buttons_->sizeHint().width();
    // The column's padding is taken off both sides: contents 360 wide leave 336 for the switch,
    // the gap and the buttons.
    const bool one_line = line <= contentsRect().width() - kPadding * 2;
    // `indexOf` gives -1 for a widget outside the layout, so this returns when the buttons are
    // already on the right line.
    if (one_line == (header_->indexOf(all_buttons_) >= 0)) return;
    QHBoxLayout* from = one_line ? below_header_ : header_;
    QHBoxLayout* to = one_line ? header_ : below_header_;
    from->removeWidget(all_buttons_);
    to->addWidget(all_buttons_);
}

void ReviewView::redraw() {
    draw_header();
    draw_tabs();
    draw_notes();
    const bool changes_tab = review_->changes_tab();
    comments_->setVisible(!changes_tab);
    none_->setVisible(changes_tab && review_->changes().empty());
    changes_->setVisible(changes_tab && !review_->changes().empty());
    if (review_->threads() != shown_threads_) {
        shown_threads_ = review_->threads();
        comments_->set_threads(shown_threads_);
    }
    // The threads are set before the active one, so a thread that arrives already selected is in
    // the sidebar when it is marked.
    const auto& selected = review_->selected();
    auto active = selected ? std::optional(QString::fromStdString(*selected)) : std::nullopt;
    if (active != shown_active_) {
        shown_active_ = active;
        comments_->set_active(std::move(active));
    }
    draw_changes();
}

// Without a view or a known state the switch is disabled and off. With a state it is enabled, and
// on only for exactly "true"; a state such as "disabled" reads as off.
void ReviewView::draw_header() {
    const LokView* view = review_->view();
    const std::string* state = view ? view->command_state(kTrackState) : nullptr;
    track_->set_disabled(!state);
    track_->set_on(state && *state == "true");
    const bool none = review_->changes().empty();
    accept_all_->set_disabled(none);
    reject_all_->set_disabled(none);
}

// The first count is of threads, not comments: two comments in one thread and a third alone show
// as 2.
void ReviewView::draw_tabs() {
    const std::string threads = std::to_string(review_->threads().size());
    const std::string changes = std::to_string(review_->changes().size());
    std::vector<QString> labels{i18n_text("doc.review.comments", {{"n", threads}}),
                                i18n_text("doc.review.changes", {{"n", changes}})};
    const QString selected = review_->changes_tab() ? "changes" : "comments";
    if (tabs_ && labels == tab_labels_) {
        if (tabs_->selected() != selected) tabs_->set_selected(selected);
        return;
    }
    // The control's segments are fixed once added: new counts take a new control in the same place.
    auto* tabs = new vorn_widgets::buttons::SegmentedControl("doc-review-pane");
    tabs->add_segment("comments", labels[0]);
    tabs->add_segment("changes", labels[1]);
    tabs->set_selected(selected);
    connect(tabs, &vorn_widgets::buttons::SegmentedControl::changed, this,
            [this](const QString& key) { review_->set_changes_tab(key == "changes"); });
    if (tabs_) {
        // `replaceWidget` hands back the old control's layout item, which is then the caller's to
        // delete; the widget is not deleted with it.
        delete column_->replaceWidget(tabs_, tabs);
        // Not deleted at once, because a click in the old control can lead here through
        // `set_changes_tab` and `changed`, while its own signal is still running.
        tabs_->deleteLater();
    } else {
        column_->addWidget(tabs);
    }
    // A layout shows a widget added to a visible parent only by a queued call; this shows it now.
    // It must follow the insertion, as a widget without a parent would open as a window.
    tabs->show();
    tabs_ = tabs;
    tab_labels_ = std::move(labels);
}

void ReviewView::draw_notes() {
    QStringList lines;
    for (const QString& text : unreadable_time_texts(review_->unreadable_times())) lines << text;
    notes_text_->setText(lines.join('\n'));
    notes_->setVisible(!lines.isEmpty());
}

void ReviewView::draw_changes() {
    // Keeps the rows and their scroll position through the many redraws that change nothing here.
    if (review_->changes() == shown_changes_) return;
    shown_changes_ = review_->changes();
    auto* rows = changes_->content();
    auto* column = static_cast<QVBoxLayout*>(rows->layout());
    if (column->count() > 1) {
        QLayoutItem* item = column->takeAt(0);  // the item is ours to delete, with its widget
        delete item->widget();
        delete item;
    }
    if (shown_changes_.empty()) return;
    const QString accept = i18n_text("doc.review.accept");
    const QString reject = i18n_text("doc.review.reject");
    auto* list = new List;
    for (const RedlineEntry& change : shown_changes_)
        list->add(review_change_row(*review_, change, accept, reject));
    column->insertWidget(0, list);
}

// The text alone is passed on; the model knows the selected thread. Trimming also drops Unicode
// spaces such as U+3000.
void ReviewView::send_reply() {
    const std::string text = QString::fromStdString(reply_->text()).trimmed().toStdString();
    review_->reply(text);
    reply_->set_text("");
}

}  // namespace vorn_doc::review
