// The review pane's state on a scripted document view: following the active view, the re-read rule, stale
// and failed reads, selection, replies and commands.
#include "vorn-doc/review/review.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vorn-lok/view/scripted_view_test.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_doc::review {
namespace {

namespace logging = vorn_platform::logging;
using vorn_lok::view::DocumentInfo;

// One recorded call of the model's read starter. No engine work happens, so a read stays in flight
// until the test answers it by handing its key to `apply_read`.
struct Read {
    DocHandle doc;
    std::uint64_t key = 0;
};

// Runs the model on a scripted view and collects what it emits: reads in `reads_`, error texts in
// `texts_`, and the number of `changed` signals in `notified_`.
class ReviewPane : public vorn_lok::view::testing::ScriptedViewTest {
  protected:
    void SetUp() override {
        ScriptedViewTest::SetUp();
        logging::capture_log::capture("debug");
        // Dropping earlier records lets `logged_any` speak for this test alone.
        logging::capture_log::clear();
        make_view(DocumentInfo{12000, 40000, {}});
        // The worker can be null because this starter ignores the engine lock and only notes the
        // handle and the key.
        review_ = std::make_unique<Review>(nullptr, [this](auto, DocHandle doc, std::uint64_t key) {
            reads_.push_back({doc, key});
        });
        QObject::connect(review_.get(), &Review::text_event,
                         [this](const std::string& t) { texts_.push_back(t); });
        QObject::connect(review_.get(), &Review::changed, [this] { ++notified_; });
    }
    void TearDown() override {
        // The model holds a raw pointer to the view it was given, so it goes before the base
        // fixture takes its own things down.
        review_.reset();
        ScriptedViewTest::TearDown();
    }
    // The view's pushed state moved to this revision.
    void view_moves_to(std::uint64_t revision) {
        // The revision is set before the signal because the model compares revisions when the
        // signal arrives. Passing the current number again sends a signal without a move.
        view_->revision = revision;
        Q_EMIT view_->view_changed();
    }
    static bool logged(logging::Level level, const std::string& message) {
        for (const auto& r : logging::capture_log::records())
            if (r.level == level && r.target == "vorn_doc::review" && r.message == message) return true;
        return false;
    }
    static bool logged_any() {
        for (const auto& r : logging::capture_log::records())
            if (r.target == "vorn_doc::review") return true;
        return false;
    }

    std::unique_ptr<Review> review_;
    std::vector<Read> reads_;
    std::vector<std::string> texts_;
    int notified_ = 0;
};

// The second entry names "1" as its parent, so the two entries make one thread of two comments.
// Their rectangle also fixes the click position expected when a comment is selected.
const std::vector<CommentEntry> kComments{
    {"1", "0", "Ann", "Check this", false, "2024-03-04T05:06:07", {1440, 2880, 100, 280}},
    {"2", "1", "Bob", "Done", false, "2024-03-04T06:00:00", {1440, 2880, 100, 280}},
};
const std::vector<RedlineEntry> kChanges{
    {std::nullopt, 3, "Ann", "Insert", "Insert “x”", "2024-01-01T00:00:00"}};

TEST_F(ReviewPane, AGivenViewStartsTheFirstReadAtOnceAndTheSameViewAgainChangesNothing) {
    const DocHandle first{1, 7, 0, 0};
    review_->set_view(view_.get(), first);
    ASSERT_EQ(reads_.size(), 1u);
    EXPECT_EQ(reads_[0].doc.doc, 7u);
    EXPECT_EQ(reads_[0].key, Review::view_key(view_.get()));
    EXPECT_EQ(review_->shown_view_key(), Review::view_key(view_.get()));
    EXPECT_TRUE(review_->read_in_flight());

    const int before = notified_;
    // The handle differs on purpose (8 instead of 7): the view's key alone decides whether
    // anything changed, so the new handle is ignored.
    review_->set_view(view_.get(), DocHandle{1, 8, 0, 0});
    EXPECT_EQ(reads_.size(), 1u);
    EXPECT_EQ(notified_, before);
    // The first read has to be answered before the revision moves, since a read in flight holds
    // back the next one.
    review_->apply_read(reads_[0].key, ReviewLists{});
    view_moves_to(5);
    ASSERT_EQ(reads_.size(), 2u);
    EXPECT_EQ(reads_[1].doc.doc, 7u);  // the first handle stays
}

TEST_F(ReviewPane, ReadsAgainOnlyWhenIdleAndTheRevisionMoved) {
    review_->set_view(view_.get(), DocHandle{});
    view_moves_to(1);  // a read is in flight
    EXPECT_EQ(reads_.size(), 1u);
    review_->apply_read(reads_[0].key, ReviewLists{kComments, kChanges});
    // The revision moved while the first read ran: the next starts right after its result.
    ASSERT_EQ(reads_.size(), 2u);
    // This read was started at revision 1, and its failure still counts as having tried that
    // revision. Another signal at 1 therefore starts nothing, while 2 starts the third read;
    // otherwise a lasting failure would be retried at every signal.
    review_->apply_read(reads_[1].key, vorn::fail(vorn::Error::other("engine gone")));
    EXPECT_EQ(texts_, (std::vector<std::string>{"the review lists are unreadable: engine gone"}));
    EXPECT_EQ(review_->threads().size(), 1u);  // a failed read keeps the lists
    view_moves_to(1);                          // the same revision: a failed read waits for a change
    EXPECT_EQ(reads_.size(), 2u);
    view_moves_to(2);
    EXPECT_EQ(reads_.size(), 3u);
}

TEST_F(ReviewPane, AnotherViewClearsThePaneAndAResultForTheOldViewIsDropped) {
    review_->set_view(view_.get(), DocHandle{});
    review_->apply_read(reads_[0].key, ReviewLists{kComments, kChanges});
    review_->select("1");
    review_->set_changes_tab(true);
    ASSERT_FALSE(review_->threads().empty());

    auto other = std::make_unique<vorn_lok::view::LokView>(engine_, DocumentInfo{12000, 40000, {}});
    review_->set_view(other.get(), DocHandle{});
    EXPECT_TRUE(review_->threads().empty());
    EXPECT_TRUE(review_->raw_comments().empty());
    EXPECT_TRUE(review_->changes().empty());
    // The selection is a comment id of the old document, so it goes with the lists, while the
    // chosen tab stays.
    EXPECT_FALSE(review_->selected());
    EXPECT_TRUE(review_->changes_tab());
    ASSERT_EQ(reads_.size(), 2u);

    // The key belongs to the first view, but the second is shown now. The late result must neither
    // fill the lists nor end the flight of the second view's read.
    review_->apply_read(reads_[0].key, ReviewLists{kComments, kChanges});
    EXPECT_TRUE(review_->threads().empty());
    EXPECT_TRUE(review_->read_in_flight());  // the new view's read is still out

    // `other` is destroyed when the test body ends, before `TearDown` resets the model, so the
    // model lets go of it here.
    review_->set_view(nullptr, DocHandle{});
    EXPECT_FALSE(review_->shown_view_key());
    review_->set_view(nullptr, DocHandle{});
    EXPECT_EQ(reads_.size(), 2u);
}

TEST_F(ReviewPane, NewListsKeepTheSelectionAndTheTabAndLogTheirCounts) {
    review_->set_view(view_.get(), DocHandle{});
    // The id is kept although no lists have arrived yet; selecting does not check it against them.
    review_->select("2");
    review_->set_changes_tab(true);
    review_->apply_lists(kComments, kChanges);
    EXPECT_EQ(review_->selected(), "2");
    EXPECT_TRUE(review_->changes_tab());
    EXPECT_EQ(review_->raw_comments(), kComments);
    EXPECT_EQ(review_->changes(), kChanges);
    // The count is of raw comments, replies included: two notes here, though they form one thread.
    EXPECT_TRUE(logged(logging::Level::Info, "doc: review lists 2 notes, 1 changes"));

    // "soon" cannot be parsed as a time, so the comment is left out of the threads and its time is
    // reported as unreadable. It still counts as one note in the log.
    review_->apply_lists({{"3", "0", "Cy", "x", false, "soon", {}}}, {});
    EXPECT_TRUE(review_->threads().empty());
    EXPECT_EQ(review_->unreadable_times().size(), 1u);
    EXPECT_TRUE(
        logged(logging::Level::Error, "doc: a bad comment time soon: input contains invalid characters"));
    EXPECT_TRUE(logged(logging::Level::Info, "doc: review lists 1 notes, 0 changes"));
    review_->apply_lists({}, {});
    EXPECT_TRUE(logged(logging::Level::Info, "doc: review lists 0 notes, 0 changes"));
}

TEST_F(ReviewPane, SelectingACommentMovesTheCursorToItsAnchor) {
    review_->set_view(view_.get(), DocHandle{});
    review_->apply_lists(kComments, {});
    const int before = notified_;
    // An unknown id is stored and announced once, but it has no anchor, so no input goes to the
    // view.
    review_->select("404");
    EXPECT_EQ(review_->selected(), "404");
    EXPECT_EQ(notified_, before + 1);
    EXPECT_EQ(view_->inputs_queued, 0u);

    review_->select("1");
    // The click lands on the anchor's left edge, halfway down its height: x = 1440, y = 2880 + 280
    // / 2 = 3020.
    EXPECT_EQ(sent(), (std::vector<std::string>{"mouse 0 1440 3020 1 1 0", "mouse 1 1440 3020 1 1 0"}));
}

TEST_F(ReviewPane, AReplyGoesToTheSelectedCommentAsGiven) {
    review_->set_view(view_.get(), DocHandle{});
    EXPECT_FALSE(review_->reply("Thanks"));  // nothing selected
    EXPECT_FALSE(logged_any());
    // No lists were applied, so this selection sends no mouse input and the reply is the only
    // thing in `sent()`.
    review_->select("1");
    EXPECT_TRUE(review_->reply(" Thanks "));
    EXPECT_EQ(sent(), (std::vector<std::string>{"commands comment.reply(1, Thanks )"}));
    EXPECT_TRUE(logged(logging::Level::Info, "doc: review runs comment.reply"));
    // A blank text goes to the view unchanged, which refuses it at once.
    EXPECT_FALSE(review_->reply(""));
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_TRUE(texts_[0].starts_with("comment.reply: ")) << texts_[0];
}

TEST_F(ReviewPane, CommandsRunOnTheViewAndARefusalBecomesTheTextEvent) {
    // Without a view the command ends quietly, with no log record and no text event, unlike a
    // refusal by the view.
    EXPECT_FALSE(review_->run("track.accept_all", {}));  // no view
    EXPECT_FALSE(logged_any());
    EXPECT_TRUE(texts_.empty());

    review_->set_view(view_.get(), DocHandle{});
    EXPECT_TRUE(review_->run("track.accept", {"3"}));
    EXPECT_TRUE(review_->run("track.reject_all", {}));
    EXPECT_EQ(sent(), (std::vector<std::string>{"commands track.accept(3)", "commands track.reject_all()"}));

    // The view refuses "0" where it took "3" above, so nothing is queued and the reason reaches
    // the user through the text event.
    EXPECT_FALSE(review_->run("track.reject", {"0"}));
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_TRUE(texts_[0].starts_with("track.reject: ")) << texts_[0];
    EXPECT_EQ(review_->changes_tab(), false);
}

}  // namespace
}  // namespace vorn_doc::review
