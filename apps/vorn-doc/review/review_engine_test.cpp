// The review pane's lists read from a real document on the installed engine: three comments, one with two
// replies, and two tracked changes, threaded as the pane shows them; a change accepted by the index the
// list gave leaves the list; and the pane bound to a real view, replying and accepting through it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QMetaObject>

#include <algorithm>

#include <chrono>
#include <memory>
#include <string>

#include "support/files.hpp"
#include "vorn-doc/review/review.hpp"
#include "vorn-doc/tests/engine_kit.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/testing/gui_test.hpp"

namespace vorn_doc::review {
namespace {

namespace off = vorn_lok::view::off;
using vorn_lok::client::EngineClient;

// Replies name the comment they answer (loext:parent-name).
constexpr std::string_view kCommentedDocument =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/")"
    R"( xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0")"
    R"( office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">)"
    R"(<office:body><office:text><text:tracked-changes>)"
    R"(<text:changed-region text:id="ct1"><text:insertion><office:change-info><dc:creator>Ann Example</dc:creator>)"
    R"(<dc:date>2024-01-02T03:04:05</dc:date></office:change-info></text:insertion></text:changed-region>)"
    R"(<text:changed-region text:id="ct2"><text:deletion><office:change-info><dc:creator>Bob Example</dc:creator>)"
    R"(<dc:date>2024-02-03T04:05:06</dc:date></office:change-info><text:p>gone</text:p></text:deletion>)"
    R"(</text:changed-region></text:tracked-changes>)"
    R"(<text:p>Start <office:annotation office:name="c1"><dc:creator>Cara Example</dc:creator>)"
    R"(<dc:date>2024-03-04T05:06:07</dc:date><text:p>Is this right?</text:p></office:annotation>)"
    R"(commented<office:annotation-end office:name="c1"/>)"
    R"(<office:annotation loext:parent-name="c1"><dc:creator>Dan Example</dc:creator>)"
    R"(<dc:date>2024-03-05T06:07:08</dc:date>)"
    R"(<text:p>I think so</text:p></office:annotation>)"
    R"(<office:annotation loext:parent-name="c1"><dc:creator>Cara Example</dc:creator>)"
    R"(<dc:date>2024-03-06T07:08:09</dc:date>)"
    R"(<text:p>Thanks</text:p></office:annotation> text.</text:p>)"
    R"(<text:p>Second <office:annotation><dc:creator>Eve Example</dc:creator><dc:date>2024-04-01T10:00:00</dc:date>)"
    R"(<text:p>Shorter?</text:p></office:annotation>paragraph.</text:p>)"
    R"(<text:p><text:change-start text:change-id="ct1"/>inserted<text:change-end text:change-id="ct1"/>)"
    R"( and <text:change text:change-id="ct2"/>kept. <office:annotation loext:resolved="true">)"
    R"(<dc:creator>Dan Example</dc:creator><dc:date>2024-05-01T09:30:00</dc:date><text:p>Fixed</text:p>)"
    R"(</office:annotation>End.</text:p></office:text></office:body></office:document>)";

using vorn_doc::testing::kEngineDeadline;
using vorn_doc::testing::NoClipboard;

// Shares one engine worker among the tests, since it is started once for the suite; each test
// opens its own document and closes it at the end.
class ReviewOnTheEngine : public vorn_qt::testing::GuiTest {
  protected:
    static void SetUpTestSuite() {
        ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1);
        ::unsetenv("VORN_LOK_DIR");
        // The engine's profile lives in this directory, so it must exist before the start and
        // outlast the worker.
        dir_ = new vorn_test_support::TempDir("vorn-review-engine");
        auto client = vorn_lok::client::test_support::start_engine(*dir_ / "profile");
        // A failure here ends just this function and leaves lock_ empty, which SetUp then reports
        // for each test.
        ASSERT_TRUE(client) << client.error().message;
        lock_ =
            std::make_shared<WorkerLock>(std::string(vorn_lok::client::kWorkerLockName), std::move(*client));
    }
    static void TearDownTestSuite() {
        // The lock owns the engine client, so it is released before the directory holding the
        // profile is deleted.
        lock_.reset();
        delete dir_;
    }
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(lock_) << "no worker";
    }

    template <class F>
    static auto with_engine(F&& f) {
        // The callback runs with the worker lock held. Calls that are handed the lock itself, such
        // as off::review_lists_job, are therefore made outside this helper.
        return lock_->with([&](std::unique_ptr<EngineClient>& client) { return f(*client); });
    }

    DocHandle open(const std::string& name) {
        vorn_test_support::write_file(*dir_ / name, kCommentedDocument);
        auto doc = with_engine([&](EngineClient& c) { return c.open(vorn_ipc::file_url(*dir_ / name)); });
        // A fatal assertion can't be used in a function that returns a value, so a failed open
        // yields an empty handle and the callers stop on its zero id.
        EXPECT_TRUE(doc) << doc.error().message;
        return doc.value_or(DocHandle{});
    }

    static inline vorn_test_support::TempDir* dir_ = nullptr;
    static inline std::shared_ptr<WorkerLock> lock_;
};

// Checks the path without a view: the lists are read directly and handed to the pane, then one
// change is accepted straight on the engine.
TEST_F(ReviewOnTheEngine, ADocumentsCommentsAndChangesBecomeThePanesThreadsAndRows) {
    const DocHandle doc = open("reviewed.fodt");
    ASSERT_NE(doc.doc, 0u);

    auto lists = off::review_lists_job(*lock_, doc);
    ASSERT_TRUE(lists) << lists.error().message;
    // The first thread has a comment and two replies, and two more comments stand alone: 3 + 1 + 1
    // = 5 entries, which become three threads.
    ASSERT_EQ(lists->comments.size(), 5u);
    ASSERT_EQ(lists->redlines.size(), 2u);

    // With no view bound the pane never starts a read, so the start function can be empty.
    Review review(lock_, [](auto, auto, auto) {});
    // The lists are passed as copies because the checks below still compare against the originals.
    review.apply_lists(lists->comments, lists->redlines);
    ASSERT_EQ(review.threads().size(), 3u);
    EXPECT_TRUE(review.unreadable_times().empty());
    const auto& first = review.threads()[0];
    ASSERT_EQ(first.comments.size(), 3u);
    EXPECT_EQ(first.id.toStdString(), lists->comments[0].id);
    EXPECT_EQ(first.comments[0].body, "Is this right?");
    EXPECT_EQ(first.comments[1].body, "I think so");
    EXPECT_EQ(first.comments[2].body, "Thanks");
    // Cara wrote the first comment, Dan the second: their colours are those places.
    EXPECT_EQ(first.comments[0].author.number, 0u);
    EXPECT_EQ(first.comments[1].author.number, 1u);
    EXPECT_EQ(first.comments[2].author.number, 0u);
    EXPECT_FALSE(first.resolved);
    EXPECT_EQ(review.threads()[1].comments.at(0).author.name, "Eve Example");
    // Dan also wrote a reply in the first thread, so he keeps number 1 here: numbers follow the
    // author across the whole document and don't restart in each thread.
    EXPECT_EQ(review.threads()[2].comments.at(0).author.number, 1u);
    EXPECT_TRUE(review.threads()[2].resolved);

    EXPECT_EQ(review.changes()[0].author, "Ann Example");
    EXPECT_EQ(review.changes()[1].author, "Bob Example");
    // The log counts every comment, replies included, so it says 5 and not the 3 threads.
    EXPECT_TRUE(vorn_lok::client::test_support::logged(
        vorn_platform::logging::Level::Info, "vorn_doc::review", "doc: review lists 5 notes, 2 changes"));

    // The index a row carries is the one the engine takes.
    const std::uint64_t deletion = review.changes()[1].index;
    // Accepts the second change, Bob's deletion, so the list read afterwards must hold just Ann's
    // insertion. Taking the first would not show whether the index was respected.
    auto accepted = with_engine(
        [&](EngineClient& c) { return doc.run_command(c, "track.accept", {std::to_string(deletion)}); });
    ASSERT_TRUE(accepted) << accepted.error().message;
    auto after = off::review_lists_job(*lock_, doc);
    ASSERT_TRUE(after) << after.error().message;
    ASSERT_EQ(after->redlines.size(), 1u);
    EXPECT_EQ(after->redlines[0].author, "Ann Example");
    EXPECT_TRUE(with_engine([&](EngineClient& c) { return doc.close(c); }));
}

// Covers the full round trip: a command queued on the view changes the document, the pane notices
// and reads again, and the new lists arrive through apply_read. The waits are needed because each
// of these steps finishes later than the call that began it.
TEST_F(ReviewOnTheEngine, ABoundPaneRepliesAndAcceptsOnItsViewAndReadsTheResultBack) {
    const DocHandle doc = open("bound.fodt");
    ASSERT_NE(doc.doc, 0u);
    // The view is built from this information, so it is read under the lock first.
    auto info = with_engine([&](EngineClient& c) { return vorn_lok::view::read_document_info(c, doc); });
    ASSERT_TRUE(info) << info.error().message;
    auto view = std::make_unique<LokView>(doc, std::move(*info), lock_, std::make_shared<NoClipboard>());

    // The read as the window runs it: the job under the worker lock, the result delivered on the UI thread.
    std::unique_ptr<Review> review;
    // Counts the reads started, to prove at the end that the pane refreshed itself after each
    // command.
    int reads = 0;
    // The function captures the review pointer by reference while it is still null. That works
    // because the constructor only stores the function; the first call comes from set_view, after
    // the assignment.
    review = std::make_unique<Review>(lock_, [&](std::shared_ptr<WorkerLock> engine, DocHandle handle,
                                                 std::uint64_t key) {
        ++reads;
        auto lists = off::review_lists_job(*engine, handle);
        // The job itself runs right here, but its result is queued, so apply_read runs from the
        // event loop after the start function has returned and not in the middle of reread. With
        // the review as context object, Qt drops the delivery if the review is destroyed first.
        QMetaObject::invokeMethod(
            review.get(),
            [&review, key, lists = std::move(lists)]() mutable { review->apply_read(key, std::move(lists)); },
            Qt::QueuedConnection);
    });
    // Binding starts the first read at once, and its result is delivered while the wait below runs
    // the event loop.
    review->set_view(view.get(), doc);
    // Waiting for the read to end as well as for the threads makes sure the lists are settled
    // before an index is taken from them.
    ASSERT_TRUE(wait_until([&] { return review->threads().size() == 3 && !review->read_in_flight(); },
                           kEngineDeadline));

    // A reply leaves the engine editing the comment, where a change command does nothing; so first the
    // change.
    ASSERT_TRUE(review->run("track.accept", {std::to_string(review->changes()[0].index)}));
    // The first entry was Ann's insertion, so one change fewer must leave Bob's deletion.
    ASSERT_TRUE(wait_until([&] { return review->changes().size() == 1; }, kEngineDeadline));
    EXPECT_EQ(review->changes()[0].author, "Bob Example");

    const std::string answered = review->raw_comments()[3].id;  // Eve's, alone in its thread
    // A reply goes to the selected comment; without a selection, reply returns false and queues
    // nothing.
    review->select(answered);
    ASSERT_TRUE(review->reply("Yes, shorter"));
    // Five comments came from the document, and the reply makes six.
    ASSERT_TRUE(wait_until([&] { return review->raw_comments().size() == 6; }, kEngineDeadline));
    // This refers to the pane's own list, which the next read replaces, so no wait may come
    // between here and the last use of the iterator.
    const auto& comments = review->raw_comments();
    const auto reply = std::find_if(comments.begin(), comments.end(),
                                    [](const CommentEntry& c) { return c.text == "Yes, shorter"; });
    ASSERT_NE(reply, comments.end());
    EXPECT_EQ(reply->parent_id, answered);
    EXPECT_TRUE(review->unreadable_times().empty());  // the engine's own times of new comments read too
    // The reply joins Eve's thread, which grows from one comment to two, and starts no fourth
    // thread.
    ASSERT_EQ(review->threads().size(), 3u);
    EXPECT_EQ(review->threads()[1].comments.size(), 2u);
    // One read for the binding, one after the accepted change and one after the reply. More are
    // allowed, since the view may report further changes on the way.
    EXPECT_GE(reads, 3);

    // Taken down from the outside in: the pane lets go of the view, the view is destroyed, and
    // only then is the document it was showing closed on the engine.
    review->set_view(nullptr, doc);
    view.reset();
    EXPECT_TRUE(with_engine([&](EngineClient& c) { return doc.close(c); }));
}

}  // namespace
}  // namespace vorn_doc::review
