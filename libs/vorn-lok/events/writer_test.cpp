/*
 * Runs the event writer against a real pipe and two fake documents and decodes the frames that
 * arrive. Callbacks change the store, write_changed turns the changes into frames, and next and
 * record read them back as a document id and state. Most passes run by hand on the test's own
 * thread. Two tests add threads, to check that a record follows its reply and that racing
 * callbacks lose nothing, and the last two close the reading end so that the write fails.
 */
#include "vorn-lok/events/writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <map>
#include <thread>

#include "vorn-ipc/frame.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/events/fake_document.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace {

using namespace vorn_lok::events;
using vorn_lok::events::testing::FakeDocument;
using vorn_lok::events::testing::kDoc;
using vorn_lok::worker::Output;

constexpr std::uint64_t kOther = 0x1234'0000'0002;

// A real pipe: the writer's output on one end, a frame reader on the other.
class Pipe {
  public:
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC)) std::abort();
        read_fd_ = fds[0];
        write_fd_ = fds[1];
        out.writer = std::make_unique<vorn_ipc::FdWriter>(write_fd_);
        reader_ = std::make_unique<vorn_ipc::FdReader>(read_fd_);
    }
    ~Pipe() {
        ::close(write_fd_);
        // close_reader may have closed this end already and left -1; closing the old number again
        // could hit a descriptor opened since.
        if (read_fd_ >= 0) ::close(read_fd_);
    }
    // Blocks until a frame arrives, because the write end stays open: calling it when nothing was
    // written hangs the test. A read error and an end of stream both fail the check and give an
    // empty frame.
    vorn_ipc::Frame next() {
        auto frame = vorn_ipc::read_frame(*reader_, vorn_ipc::kFrameCap);
        EXPECT_TRUE(frame && *frame);
        return frame && *frame ? **frame : vorn_ipc::Frame{};
    }
    void close_reader() {
        ::close(read_fd_);
        read_fd_ = -1;
    }

    Output out;

  private:
    int read_fd_ = -1;
    int write_fd_ = -1;
    std::unique_ptr<vorn_ipc::FdReader> reader_;
};

// Only kDoc has a revision, so a record filled from the wrong document would show.
std::uint64_t revision_of(std::uint64_t doc) { return doc == kDoc ? 5 : 0; }

std::pair<std::uint64_t, DocState> record(const vorn_ipc::Frame& frame) {
    EXPECT_EQ(frame.kind, vorn_lok::client::kStateRecordKind);
    EXPECT_EQ(frame.id, 0u);
    auto decoded = vorn_lok::client::decode_state_record(frame.payload);
    // The message is evaluated only when the check fails, so error() is not called on a decoded
    // record.
    EXPECT_TRUE(decoded) << decoded.error().message;
    return decoded ? *decoded : std::pair<std::uint64_t, DocState>{};
}

class Writer : public ::testing::Test {
  protected:
    void SetUp() override {
        store.register_document(kDoc, doc.handle());
        store.register_document(kOther, other.handle());
    }
    EventStore store;
    FakeDocument doc;
    FakeDocument other;
    Pipe pipe;
};

TEST_F(Writer, NothingChangedWritesNothing) {
    ASSERT_TRUE(write_changed(store, pipe.out, revision_of));
    // The next frame on the pipe is the one written after the empty pass.
    ASSERT_TRUE(vorn_ipc::write_frame(*pipe.out.writer, 100, 9, {}));
    // State records carry id 0, so reading 9 first shows that the pass wrote nothing.
    EXPECT_EQ(pipe.next().id, 9u);
}

TEST_F(Writer, AnEmptyStateIsA309ByteFrameWithTheTablesRevision) {
    // The seed cannot be read, so it sets no text and no caret, yet it still marks the document as
    // changed.
    store.seed_focus_paragraph(kOther, "not json");
    doc.fire(14, "0");
    ASSERT_TRUE(write_changed(store, pipe.out, revision_of));
    // Keyed by document, since the test does not rely on the order of the two records.
    std::map<std::uint64_t, std::pair<DocState, std::size_t>> got;
    for (int i = 0; i < 2; ++i) {
        vorn_ipc::Frame frame = pipe.next();
        auto [id, state] = record(frame);
        got[id] = {state, frame.payload.size()};
    }
    ASSERT_EQ(got.size(), 2u);
    // Everything empty, zero or absent; the seed counted as a change.
    EXPECT_EQ(got[kOther].second, 296u);
    EXPECT_EQ(got[kOther].first.events, 1u);
    EXPECT_EQ(got[kOther].first.revision, 0u);
    EXPECT_FALSE(got[kOther].first.a11y_caret);
    EXPECT_FALSE(got[kOther].first.cell_cursor);
    EXPECT_EQ(got[kDoc].first.revision, 5u);
    EXPECT_EQ(got[kDoc].first.part_changes, 1u);
    EXPECT_TRUE(got[kDoc].first.cursor_visible);
}

TEST_F(Writer, TheRecordFollowsTheReplyOfTheRequestThatCausedIt) {
    std::thread writer([&] {
        // The first callback wakes this thread, but write_changed then blocks on the output lock.
        // Its snapshot is taken after the reply, when both callbacks are in.
        store.wait_for_change();
        EXPECT_TRUE(write_changed(store, pipe.out, revision_of));
    });
    {
        // The dispatcher's hold of the output lock for one request: the engine reports from its own thread
        // while the command runs, and the reply is written before the lock is let go.
        auto guard = pipe.out.lock.lock();
        std::thread engine([&] {
            doc.fire(8, ".uno:Bold=true");
            doc.fire(0, "0, 0, 100, 100");
        });
        engine.join();
        // Waiting on the store works while the output lock is held, so a request can wait for its
        // own effects without blocking the callbacks.
        ASSERT_EQ(store.wait_for_state(kDoc, ".uno:Bold", "true", std::chrono::seconds(10)), "true");
        ASSERT_TRUE(vorn_ipc::write_frame(*pipe.out.writer, 100, 42, {}));
    }
    writer.join();
    vorn_ipc::Frame reply = pipe.next();
    EXPECT_EQ(reply.kind, 100);
    EXPECT_EQ(reply.id, 42u);
    auto [id, state] = record(pipe.next());
    EXPECT_EQ(id, kDoc);
    EXPECT_EQ(state.state_changes.size(), 1u);
    EXPECT_EQ(state.invalid_rects.size(), 1u);
    // Both callbacks came while the lock was held, so they arrive together in one record.
    EXPECT_EQ(state.events, 2u);
}

TEST_F(Writer, AnUnreadablePayloadBecomesANoticeAndWritingGoesOn) {
    doc.fire(1, "1, 2, 3, 4");
    doc.fire(45, R"({"marks": [{"rectangle": "1,2,3,4", "color": "ff", "part": "0"}]})");
    ASSERT_TRUE(write_changed(store, pipe.out, revision_of));
    DocState first = record(pipe.next()).second;
    EXPECT_EQ(first.cursor, (TwipRect{1, 2, 3, 4}));
    ASSERT_EQ(first.reference_marks.size(), 1u);

    doc.fire(1, "1, 2, x, 4");
    // The JSON breaks off in the middle, so the marks from the first record must stay.
    doc.fire(45, "{\"marks\": [");
    ASSERT_TRUE(write_changed(store, pipe.out, revision_of));
    DocState s = record(pipe.next()).second;
    EXPECT_EQ(s.notices, (std::vector<std::string>{"an unreadable cursor: 1, 2, x, 4",
                                                   "unreadable marks: {\"marks\": ["}));
    EXPECT_EQ(s.reference_marks, first.reference_marks);
    // A cursor that cannot be read is no cursor, as a reading without a rectangle leaves it.
    EXPECT_FALSE(s.cursor);

    doc.fire(18, "text");
    ASSERT_TRUE(write_changed(store, pipe.out, revision_of));
    s = record(pipe.next()).second;
    // The notices went out with the record before and are not sent twice.
    EXPECT_TRUE(s.notices.empty());
    EXPECT_EQ(s.mouse_pointer, "text");
}

// A record that the window side cannot decode ends its reading of the worker, so every text the engine hands
// over must reach the pipe as valid text, the mixed-state marker's NUL included.
TEST_F(Writer, EngineTextsCrossThePipeWhole) {
    // The dontcare flag replaces the state text, so "Sans" must not appear in the record.
    doc.fire(8, R"({"commandName": ".uno:CharFontName", "state": "Sans", "dontcare": true})");
    // In a raw string this is a JSON escape, which the parser turns into a real NUL byte. The
    // expected text below gives its length of 3, or it would end at the NUL.
    doc.fire(8, R"({"commandName": ".uno:Bold", "state": "a\u0000b"})");
    // The final c3 begins a two-byte character that never ends. It becomes one replacement
    // character, as does the unfinished e2 82 in the next call.
    doc.fire(18, "te\xffxt\xc3");
    doc.fire(2, "1,2,3,\xe2\x82");
    doc.fire(36, R"({"id": 4, "action": "created", "title": "T\u0000\u00e9"})");
    ASSERT_TRUE(write_changed(store, pipe.out, revision_of));
    DocState s = record(pipe.next()).second;
    using vorn_lok::client::StateChange;
    EXPECT_EQ(s.state_changes, (std::vector<StateChange>{{".uno:CharFontName", vorn_lok::client::kMixedState},
                                                         {".uno:Bold", std::string("a\0b", 3)}}));
    EXPECT_EQ(s.mouse_pointer, "te\xef\xbf\xbdxt\xef\xbf\xbd");
    EXPECT_EQ(s.notices, (std::vector<std::string>{"an unreadable selection: 1,2,3,\xef\xbf\xbd"}));
    EXPECT_EQ(s.closed_dialogs, (std::vector<std::string>{std::string("T\0\xc3\xa9", 4)}));
}

TEST_F(Writer, NoInvalidationIsLostWhileCallbacksRaceTheWriter) {
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            store.wait_for_change();
            EXPECT_TRUE(write_changed(store, pipe.out, revision_of));
        }
    });
    std::vector<std::thread> engine;
    for (int t = 0; t < kThreads; ++t)
        engine.emplace_back([&, t] {
            // The x is the thread and the y its running number, so a rectangle shows where it came
            // from and its place in that thread's order.
            for (int i = 0; i < kEach; ++i) doc.fire(0, fmt::format("{}, {}, 10, 10", t, i).c_str());
        });
    std::vector<int> next(kThreads, 0);
    std::uint64_t last_events = 0;
    int seen = 0;
    while (seen < kThreads * kEach) {
        auto [id, state] = record(pipe.next());
        ASSERT_EQ(id, kDoc);
        // A record is written only after a change, so the event count must rise from one record to
        // the next.
        EXPECT_GT(state.events, last_events);
        last_events = state.events;
        // Every thread's rectangles arrive once each, in that thread's order.
        for (const auto& r : state.invalid_rects) {
            // If thread 2 has delivered 0 to 6, its next rectangle must have y 7: a lost one would
            // show 8 and a repeated one 6.
            ASSERT_EQ(r.y, next[static_cast<std::size_t>(r.x)]++);
            ++seen;
        }
    }
    for (auto& t : engine) t.join();
    // Brings one more record, without rectangles, to read the final total of 4 times 500, which is
    // 2000.
    doc.fire(12, "");
    EXPECT_EQ(record(pipe.next()).second.invalidations, std::uint64_t{kThreads * kEach});
    // One more change wakes the writer to see that it is done.
    done = true;
    // Must come after done is set. The other way round, the writer could take this change, still
    // see done as false and wait for one that never comes.
    doc.fire(12, "");
    writer.join();
}

TEST_F(Writer, AFailedWriteEndsThePass) {
    // With the reading end closed, a write to the pipe fails as a broken pipe.
    pipe.close_reader();
    doc.fire(14, "0");
    auto pass = write_changed(store, pipe.out, revision_of);
    ASSERT_FALSE(pass);
    EXPECT_EQ(pass.error().kind, vorn::ErrorKind::BrokenPipe);
}

TEST(WriterDeathTest, AFailedWriteEndsTheWorkerWithStatusOne) {
    // This style runs the test program afresh for the child, so threads in the parent process do
    // not matter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The body runs in a child process, which the exit ends without ending the test run. The
    // callback is fired before the writer starts, so its first wait returns at once and its first
    // write fails. The expected text is matched against standard error, which is why the logger is
    // set up there.
    EXPECT_EXIT(
        {
            (void)vorn_platform::logging::init_stderr_logger();
            int fds[2];
            if (::pipe(fds)) std::abort();
            ::close(fds[0]);
            vorn_lok::worker::set_output(std::make_unique<vorn_ipc::FdWriter>(fds[1]));
            FakeDocument fake;
            event_store().register_document(kDoc, fake.handle());
            fake.fire(12, "");
            event_writer();
        },
        ::testing::ExitedWithCode(1), "lok-worker: event write failed: ");
}

}  // namespace
