// The review pane's view over its model on a scripted document view: what the header, the tabs, the notes
// and the rows show for the lists, and which commands a user's clicks and keys send.
#include "vorn-doc/review/review_view.hpp"

#include <gtest/gtest.h>

#include <QLabel>

#include <memory>
#include <string>
#include <vector>

#include "vorn-lok/view/scripted_view_test.hpp"
#include "vorn-qt/asset_source.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/assets.hpp"
#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/collab/sidebar.hpp"
#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/forms/text/text_input.hpp"
#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/lib.hpp"
#include "vorn-widgets/lists/item.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_doc::review {
namespace {

using vorn_lok::client::TwipRect;
using vorn_lok::view::DocumentInfo;
using vorn_widgets::buttons::Button;
using vorn_widgets::buttons::SegmentedControl;
using vorn_widgets::forms::Switch;
constexpr auto Disabled = vorn_widgets::buttons::Pressable::Mode::Disabled;

// A parent of "0" makes the comment open a thread. The anchor is x, y, width and height, so a
// click at its left edge and middle height lands on 1000, 2000 + 400 / 2 = 2200. The comment
// starts unresolved, and its default time is readable.
CommentEntry comment(std::string id, std::string parent, std::string author, std::string text,
                     std::string time = "2024-03-04T05:06:07") {
    return CommentEntry{std::move(id),
                        std::move(parent),
                        std::move(author),
                        std::move(text),
                        false,
                        std::move(time),
                        TwipRect{1000, 2000, 300, 400}};
}

// The fixed "Attribute change" is the description, which the row shows as its label; an empty
// `range` makes a row that cannot be clicked.
RedlineEntry change(std::uint64_t index, std::string author, std::optional<TwipRect> range) {
    return RedlineEntry{range, index, std::move(author), "Insert", "Attribute change", "2024-01-02T03:04:05"};
}

// Gives each test a fresh pane on screen and a scripted view beside it. The two are not connected:
// a test that needs the view calls `set_view` itself, which lets others check the pane without
// one.
class ReviewViewOnAView : public vorn_lok::view::testing::ScriptedViewTest {
  protected:
    void SetUp() override {
        ScriptedViewTest::SetUp();
        // The static runs the kit's setup once per process, with the asset source set before
        // `init`. Its result is kept, so after a failed setup each later test fails at the
        // assertion too.
        static const bool kit = [] {
            vorn_qt::set_asset_source(std::make_shared<vorn_widgets::Assets>());
            return vorn_widgets::init().has_value();
        }();
        ASSERT_TRUE(kit);
        vorn_widgets::theme::Theme::install();
        // Needed before the pane is built, because its constructor already fetches label texts.
        vorn_ui::i18n::install_catalogs("en-US");
        make_view(DocumentInfo{12000, 40000, {}});
        // There is no engine and the reader does nothing, so lists reach the model only through
        // `apply_lists`.
        pane_ = std::make_unique<ReviewView>(new Review(nullptr, [](auto, auto, auto) {}));
        pane_->resize(360, 640);
        // `isVisible` is true only when the parents are shown as well, so without this the
        // visibility checks and `click` would fail.
        pane_->show();
    }
    void TearDown() override {
        // The pane goes first, since its model may still point to the view that the base class set
        // up.
        pane_.reset();
        vorn_widgets::i18n::uninstall();
        ScriptedViewTest::TearDown();
    }
    Review& review() { return pane_->review(); }
    template <class T = QWidget>
    T* at(std::string_view path) {
        // A missing id or a wrong type records a failure and returns null without ending the test.
        // `click` checks for null itself; a test that reads through the pointer has to be sure of
        // it.
        auto* w = dynamic_cast<T*>(vorn_qt::testing::find_by_id(pane_.get(), path));
        EXPECT_NE(w, nullptr) << path;
        return w;
    }
    // The live tab control (a new count makes a new one).
    SegmentedControl* tabs() {
        // A replaced control waits in `deleteLater` under the same id. Running the pending
        // deletions first keeps the search from returning the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto* w : pane_->findChildren<QWidget*>())
            if (auto* s = dynamic_cast<SegmentedControl*>(w); s && w->objectName() == "doc-review-pane")
                return s;
        return nullptr;
    }
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        // Refuses hidden widgets, so a test cannot press what a user could not reach. A failed
        // assertion here leaves only this helper, not the calling test.
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        vorn_qt::testing::click(w);
    }
    // Three comments in two threads and three changes, the second without a text range.
    void fill() {
        // Comment 2 answers 1 and comment 3 stands alone, which gives threads "1" and "3" in that
        // order. The changes start at index 4 so that an index cannot be mistaken for a position.
        review().apply_lists(
            {comment("1", "0", "Cara", "Is this right?"), comment("2", "1", "Dan", "I think so"),
             comment("3", "0", "Eve", "Shorter?")},
            {change(4, "Ann", TwipRect{1440, 3000, 500, 240}), change(5, "Bob", std::nullopt),
             change(6, "Ann", TwipRect{1440, 5000, 500, 240})});
        pane_->redraw();
    }

    std::unique_ptr<ReviewView> pane_;
};

TEST_F(ReviewViewOnAView, WithoutChangesBothAllButtonsAreDisabledAndTheChangesTabShowsTheEmptyState) {
    review().set_view(view_.get(), DocHandle{});
    review().apply_lists({comment("1", "0", "Cara", "Is this right?"), comment("2", "1", "Dan", "I think so"),
                          comment("3", "0", "Eve", "Shorter?")},
                         {});
    pane_->redraw();
    EXPECT_TRUE(at<Button>("track.accept_all")->mode() == Disabled);
    EXPECT_TRUE(at<Button>("track.reject_all")->mode() == Disabled);
    // Three comments, but 2 answers 1, so two threads are counted.
    EXPECT_EQ(tabs()->segment(0)->segment().label, "Comments 2");
    EXPECT_EQ(tabs()->segment(1)->segment().label, "Changes 0");
    EXPECT_FALSE(at("doc-review-unread-scroll")->isVisible());
    EXPECT_TRUE(at("doc-review-comments")->isVisible());

    // No `redraw` follows the click: the model's `changed` signal has to bring the pane up to
    // date.
    click(tabs()->segment(1));
    EXPECT_TRUE(review().changes_tab());
    EXPECT_TRUE(at("doc-review-none")->isVisible());
    EXPECT_FALSE(at("doc-review-comments")->isVisible());
    EXPECT_FALSE(at("doc-review-scroll")->isVisible());
    EXPECT_EQ(tabs()->selected(), "changes");
    EXPECT_EQ(view_->inputs_queued, 0u);  // a tab reads nothing and runs nothing
}

TEST_F(ReviewViewOnAView, TheSwitchIsDisabledUntilTheEngineTellsTheTrackingStateAndThenFollowsIt) {
    auto* track = at<Switch>("doc-review-track");
    EXPECT_TRUE(track->mode() == Disabled);  // no view
    review().set_view(view_.get(), DocHandle{});
    pane_->redraw();
    // A view alone is not enough; it has no tracking state yet.
    EXPECT_TRUE(track->mode() == Disabled);
    EXPECT_FALSE(track->on());
    struct Case {
        const char* state;
        bool on;
    };
    // "disabled" is a known state, so the switch is enabled but off. The closing "true" turns it
    // back on for the click below.
    for (const Case& c :
         {Case{"true", true}, Case{"false", false}, Case{"disabled", false}, Case{"true", true}}) {
        view_->command_states[".uno:TrackChanges"] = c.state;
        pane_->redraw();
        EXPECT_FALSE(track->mode() == Disabled) << c.state;
        EXPECT_EQ(track->on(), c.on) << c.state;
    }
    // The engine toggles whatever the position; the switch waits for the next state.
    click(track);
    // Still on, because no new state has been pushed since the click.
    EXPECT_TRUE(track->on());
    // The single command also shows that the redraws above, which moved the switch several times,
    // sent nothing.
    EXPECT_EQ(sent(), (std::vector<std::string>{"commands track.toggle()"}));
}

TEST_F(ReviewViewOnAView, ChangeRowsRunTheirCommandsWithTheirIndexAndARowWithARangeMovesTheCursor) {
    review().set_view(view_.get(), DocHandle{});
    fill();
    click(tabs()->segment(1));
    ASSERT_TRUE(at("doc-review-scroll")->isVisible());
    // Index 5 is the second row, the one without a range.
    auto* row = at<vorn_widgets::lists::item::ListItem>("doc-review-scroll/doc-review-change[5]");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->label(), "Attribute change");
    EXPECT_FALSE(row->clickable());  // no range: the row does nothing
    EXPECT_TRUE(
        at<vorn_widgets::lists::item::ListItem>("doc-review-scroll/doc-review-change[4]")->clickable());
    EXPECT_EQ(at<vorn_widgets::buttons::IconButton>("doc-review-scroll/track.accept[5]")->toolTip(),
              "Accept");

    // The row itself ignores clicks, yet its accept button works, as the command needs only the
    // index.
    click(at("doc-review-scroll/track.accept[5]"));
    click(at("doc-review-scroll/track.reject[6]"));
    click(at("track.accept_all"));
    click(at("track.reject_all"));
    EXPECT_EQ(sent(),
              (std::vector<std::string>{"commands track.accept(5)", "commands track.reject(6)",
                                        "commands track.accept_all()", "commands track.reject_all()"}));

    click(at("doc-review-scroll/doc-review-change[4]"));
    const auto calls = sent();
    // The four commands above and the two mouse calls of one click in the document.
    ASSERT_EQ(calls.size(), 6u);
    // The x is the range's left edge, and the y its middle: 3000 + 240 / 2 = 3120.
    EXPECT_EQ(calls[4], "mouse 0 1440 3120 1 1 0");
    EXPECT_FALSE(review().selected());  // a row is not a comment
}

TEST_F(ReviewViewOnAView, AReplyIsSentTrimmedToThePickedThreadAndTheBoxEmptied) {
    review().set_view(view_.get(), DocHandle{});
    fill();
    auto* sidebar = at<vorn_widgets::collab::sidebar::CommentSidebar>("doc-review-comments");
    ASSERT_EQ(sidebar->entries().size(), 2u);
    // The second entry is thread "3", Eve's comment without answers.
    click(sidebar->entries()[1]);
    ASSERT_EQ(review().selected(), std::optional<std::string>("3"));
    // The cursor goes to the comment's anchor.
    EXPECT_EQ(sent(), (std::vector<std::string>{"mouse 0 1000 2200 1 1 0", "mouse 1 1000 2200 1 1 0"}));
    // Taken after the selection, so the two mouse inputs above do not count towards the replies
    // below.
    const auto queued = view_->inputs_queued;
    auto* box = pane_->reply_box();
    ASSERT_TRUE(box->isVisible());

    // A box of spaces sends nothing (the kit's reply row holds back a blank text).
    box->set_text("   ");
    vorn_qt::testing::send_keys(box, "enter");
    EXPECT_EQ(view_->inputs_queued, queued);
    // Trimmed, sent, and the box emptied.
    box->set_text("  Yes, shorter \u3000");
    // The text ends in U+3000, a wide space that trimming has to remove like the plain ones.
    vorn_qt::testing::send_keys(box, "enter");
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(view_->inputs_queued, queued + 1);
    // The arguments are the thread's id and the whole text; the comma inside the text does not
    // split it.
    EXPECT_EQ(sent().back(), "commands comment.reply(3,Yes, shorter)");

    // The other tab and back: the same selection and lists.
    click(tabs()->segment(1));
    click(tabs()->segment(0));
    EXPECT_EQ(review().selected(), std::optional<std::string>("3"));
    EXPECT_EQ(sidebar->entries().size(), 2u);
    EXPECT_TRUE(sidebar->entries()[1]->active());
}

TEST_F(ReviewViewOnAView, AThreadsResolveAndReopenRunTheResolveCommandWithItsOpeningCommentsId) {
    review().set_view(view_.get(), DocHandle{});
    fill();
    auto* sidebar = at<vorn_widgets::collab::sidebar::CommentSidebar>("doc-review-comments");
    ASSERT_EQ(sidebar->entries().size(), 2u);
    // Nothing is selected here: resolving takes the thread from its card, not from the selection.
    const auto queued = view_->inputs_queued;
    // The reply's thread: its opening comment's id, not the reply's.
    auto* resolve = sidebar->entries()[0]->card()->resolve_button();
    ASSERT_NE(resolve, nullptr);
    EXPECT_EQ(resolve->label(), "Resolve");
    click(resolve);
    EXPECT_EQ(view_->inputs_queued, queued + 1);
    EXPECT_EQ(sent().back(), "commands comment.resolve(1)");

    // The next read lists the thread as resolved: the filter shows it there, and it reopens by the same
    // command.
    auto resolved = comment("1", "0", "Cara", "Is this right?");
    // Only the opening comment is marked. `build_threads` takes a thread's state from the first
    // comment it places, so the answer's own flag does not matter.
    resolved.resolved = true;
    review().apply_lists(
        {resolved, comment("2", "1", "Dan", "I think so"), comment("3", "0", "Eve", "Shorter?")}, {});
    pane_->redraw();
    // The filter still stands on the open threads, so "1" has left the list and only "3" remains.
    ASSERT_EQ(sidebar->entries().size(), 1u);
    EXPECT_EQ(sidebar->entries()[0]->thread_id(), "3");
    QCoreApplication::sendPostedEvents();  // the rebuilt filter shows on its queued show
    click(sidebar->filter()->segment(1));
    ASSERT_EQ(sidebar->entries().size(), 1u);
    EXPECT_EQ(sidebar->entries()[0]->thread_id(), "1");
    // Fetched again, since the entries now belong to another list and the earlier pointer may be
    // gone.
    auto* reopen = sidebar->entries()[0]->card()->resolve_button();
    ASSERT_NE(reopen, nullptr);
    EXPECT_EQ(reopen->label(), "Reopen");
    click(reopen);
    // Resolving and reopening send the same text; the engine turns the state over each time.
    EXPECT_EQ(sent().back(), "commands comment.resolve(1)");
}

// No view is set, as the notes depend on the comment list alone.
TEST_F(ReviewViewOnAView, CommentsWithUnreadableTimesShowOneNoteLineEach) {
    // "yesterday" is no date at all, while 30 February has the right form but does not exist.
    // Dan's default time is readable and gets no note.
    review().apply_lists({comment("1", "0", "Cara", "Fine", "yesterday"), comment("2", "0", "Dan", "Ok"),
                          comment("3", "0", "Eve", "Late", "2024-02-30T00:00:00")},
                         {});
    pane_->redraw();
    ASSERT_TRUE(at("doc-review-unread-scroll")->isVisible());
    const QString text = at<QLabel>("doc-review-unread-scroll/doc-review-unread")->text();
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 2) << text.toStdString();
    // Only the start is compared, so the wording of the error after the colon may change.
    EXPECT_TRUE(lines[0].startsWith("A comment by Cara has an unreadable time yesterday: "))
        << text.toStdString();
    EXPECT_TRUE(lines[1].startsWith("A comment by Eve has an unreadable time 2024-02-30T00:00:00: "))
        << text.toStdString();
    // The comments with notes open no threads, which leaves Dan's alone to count.
    EXPECT_EQ(tabs()->segment(0)->segment().label, "Comments 1");

    // With a list free of bad times the area has to hide again, not stay open with old lines.
    review().apply_lists({comment("2", "0", "Dan", "Ok")}, {});
    pane_->redraw();
    EXPECT_FALSE(at("doc-review-unread-scroll")->isVisible());
}

}  // namespace
}  // namespace vorn_doc::review
