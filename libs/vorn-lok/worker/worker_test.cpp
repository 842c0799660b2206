// The worker's parts that need no engine: revisions, the red-pixel count, the notes channel, the profile
// clean-up, the dispatcher's table and handlers over a stand-in document, and the command line.
#include <LibreOfficeKit/LibreOfficeKitEnums.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "vorn-ipc/frame.hpp"
#include "vorn-ipc/payload.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/ffi.hpp"
#include "vorn-lok/worker/dispatch.hpp"
#include "vorn-lok/worker/docs.hpp"
#include "vorn-lok/worker/event_hook.hpp"
#include "vorn-lok/worker/idle_hold.hpp"
#include "vorn-lok/worker/load.hpp"
#include "vorn-lok/worker/notes.hpp"
#include "vorn-lok/worker/process.hpp"
#include "vorn-lok/worker/resumable.hpp"
#include "vorn-lok/worker/revisions.hpp"
#include "vorn-lok/worker/serve.hpp"
#include "vorn-lok/worker/teardown.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace {

namespace fs = std::filesystem;
namespace w = vorn_lok::worker;
namespace capture_log = vorn_platform::logging::capture_log;
using namespace vorn_lok::client;
using namespace std::chrono_literals;

// Packs the values one after another as 64-bit fields, the shape most numeric requests take here:
// numbers({doc, 'a', 0}) is a key request with document, character and key code. Passing fewer
// values than a request needs is how the tests make a payload that is cut short.
vorn_ipc::Bytes numbers(std::initializer_list<std::uint64_t> values) {
    vorn_ipc::PayloadBuilder b;
    for (auto v : values) b.put_u64(v);
    return b.take();
}

// For documents that exist: value() needs a result to be there. Tests about forgotten or unknown
// ids call revision_of directly and check that it holds nothing.
std::uint64_t revision(std::uint64_t doc) { return w::revision_of(doc).value(); }

// ---- revisions ----

TEST(Revisions, IdsShareTheSaltAndCountUp) {
    // Ids carry a common part in the upper 32 bits and a counter in the lower 32, so two documents
    // made back to back differ by exactly one in the lower half. A new document already has a
    // revision entry, and it starts at 0.
    std::uint64_t a = w::new_document();
    std::uint64_t b = w::new_document();
    EXPECT_EQ(a >> 32, b >> 32);
    EXPECT_EQ((b & 0xffffffffu), (a & 0xffffffffu) + 1);
    EXPECT_EQ(revision(a), 0u);
}

TEST(Revisions, EditingKindsBumpBeforeTheyAreHandled) {
    std::uint64_t doc = w::new_document();
    constexpr std::uint64_t kNoButton = 0;
    struct Case {
        std::uint8_t kind;
        vorn_ipc::Bytes payload;
        std::uint64_t bump;
    };
    // The first number is the request kind and the last the expected step of the revision. For a
    // pointer request the decision needs the payload: with type 2 the button field (sixth)
    // separates a plain move from a drag, and a payload that ends before that field is counted as
    // an edit.
    const Case cases[] = {
        {11, numbers({doc, 'a', 0}), 1},
        {14, numbers({doc}), 1},
        {36, numbers({doc, 1, 0, 0}), 1},
        {8, numbers({doc, 2, 10, 10, 0, kNoButton, 0}), 0},  // a pointer move with no button held
        {8, numbers({doc, 2, 10, 10, 0, 1, 0}), 1},          // a drag
        {8, numbers({doc, 0, 10, 10, 1, 1, 0}), 1},          // a press
        {8, numbers({doc, 2}), 1},                           // too short to tell: bumps, the handler fails
        {3, numbers({doc}), 0},
        {12, numbers({doc}), 0},
        {19, numbers({doc}), 0},
        {34, numbers({doc}), 0},
        {37, numbers({doc}), 0},
        {200, numbers({doc}), 0},
        {11, {1, 2, 3}, 0},  // no document id at all
    };
    for (const Case& c : cases) {
        // One document serves the whole table, so the count keeps growing from case to case.
        // Comparing with the value read just before makes each case independent of its place in
        // the table.
        std::uint64_t before = revision(doc);
        // No handler runs here: bump_revision judges by kind and raw payload alone. That is why a
        // malformed request can still move the revision, and why a payload too short to hold a
        // document id has to be ignored.
        w::bump_revision(c.kind, c.payload);
        EXPECT_EQ(revision(doc), before + c.bump) << "kind " << int(c.kind);
    }
    // An id that was never made changes nothing and makes no entry.
    w::bump_revision(11, numbers({doc + 1000, 'a', 0}));
    EXPECT_FALSE(w::revision_of(doc + 1000));
}

// A cursor key moves the revision alone, typing the text revision too, every other edit all three.
TEST(Revisions, EachKindOfEditMovesItsRevisions) {
    std::uint64_t doc = w::new_document();
    // Key codes and modifiers are separate bits of one field and are combined with OR. Shift+End
    // is 0x405 | 0x1000 = 0x1405, and Ctrl+Alt+Down is 0x400 | 0x2000 | 0x4000 = 0x6400.
    constexpr std::uint64_t kShift = 0x1000, kCtrl = 0x2000, kAlt = 0x4000;
    constexpr std::uint64_t kDown = 0x400, kEnd = 0x405, kReturn = 0x500, kTab = 0x502, kBackspace = 0x503;
    constexpr std::uint64_t kDelete = 0x506, kF12 = 0x30b, kOne = 0x101;
    // The levels are cumulative: Text means the revision and the text revision move, Styles means
    // the style revision moves as well. The loop below turns a level into three expected steps, so
    // the order of the names carries no meaning beyond that.
    enum Moves { CursorOnly, Text, Styles };
    struct Case {
        std::string_view what;
        std::uint8_t kind;
        vorn_ipc::Bytes payload;
        Moves moves;
    };
    // The rule is cautious: a request counts as a mere cursor move when it is a cursor key with no
    // character and at most one of Shift or Ctrl in these cases. Down with the character 'x'
    // counts as text, and combinations that may run a command, such as Ctrl+1 or F12, count as
    // style changes. A key request with two fields instead of three cannot be judged and gets the
    // widest effect.
    const Case cases[] = {
        {"Down", 11, numbers({doc, 0, kDown}), CursorOnly},
        {"Shift+End", 11, numbers({doc, 0, kEnd | kShift}), CursorOnly},
        {"Ctrl+End", 11, numbers({doc, 0, kEnd | kCtrl}), CursorOnly},
        {"a letter", 11, numbers({doc, 'a', 0}), Text},
        {"a letter with its key", 11, numbers({doc, 'A', 0x200 | kShift}), Text},
        {"a letter typed", 15, numbers({doc, 0}), Text},
        {"Enter", 11, numbers({doc, 13, kReturn}), Text},
        {"Shift+Enter", 11, numbers({doc, 13, kReturn | kShift}), Text},
        {"Backspace", 11, numbers({doc, 8, kBackspace}), Text},
        {"Delete", 11, numbers({doc, 0, kDelete}), Text},
        {"a click, which may toggle a check box", 8, numbers({doc, 0, 10, 10, 1, 1, 0}), Text},
        {"a drag, which may move text", 8, numbers({doc, 2, 10, 10, 0, 1, 0}), Text},
        {"Ctrl+Shift+Down", 11, numbers({doc, 0, kDown | kCtrl | kShift}), Styles},
        {"Ctrl+Alt+Down moves a paragraph", 11, numbers({doc, 0, kDown | kCtrl | kAlt}), Styles},
        {"Down with a character", 11, numbers({doc, 'x', kDown}), Text},
        {"Ctrl+1 sets a heading style", 11, numbers({doc, '1', kOne | kCtrl}), Styles},
        {"Ctrl+Z", 11, numbers({doc, 'z', 0x219 | kCtrl}), Styles},
        {"Tab", 11, numbers({doc, 9, kTab}), Styles},
        {"a tab character", 11, numbers({doc, 9, 0}), Styles},
        {"Shift+Tab", 11, numbers({doc, 0, kTab | kShift}), Styles},
        {"F12", 11, numbers({doc, 0, kF12}), Styles},
        {"a key cut short", 11, numbers({doc, 'a'}), Styles},
        {"a named command", 14, numbers({doc}), Styles},
        {"a paste", 17, numbers({doc}), Styles},
    };
    for (const Case& c : cases) {
        // All three counters are read before the bump, because the document is shared by the cases
        // and its counters differ from one another after the first cursor key.
        std::uint64_t before = revision(doc);
        std::uint64_t text = w::text_revision_of(doc).value();
        std::uint64_t styles = w::style_revision_of(doc).value();
        w::bump_revision(c.kind, c.payload);
        EXPECT_EQ(revision(doc), before + 1) << c.what;
        EXPECT_EQ(w::text_revision_of(doc).value(), text + (c.moves != CursorOnly ? 1 : 0)) << c.what;
        EXPECT_EQ(w::style_revision_of(doc).value(), styles + (c.moves == Styles ? 1 : 0)) << c.what;
    }
    // The counterpart of the drag in the table: same type 2, but the button field is 0 instead of
    // 1, so the text revision must stay where it is.
    const std::uint64_t text = w::text_revision_of(doc).value();
    w::bump_revision(8, numbers({doc, 2, 10, 10, 0, 0, 0}));  // a pointer move is no edit at all
    EXPECT_EQ(w::text_revision_of(doc).value(), text);
    EXPECT_EQ(w::style_revision_of(doc + 1000).error().message, "no such document");
    EXPECT_EQ(w::text_revision_of(doc + 1000).error().message, "no such document");
}

TEST(Revisions, RequireAndReadRevisions) {
    std::uint64_t doc = w::new_document();
    w::bump_revision(14, numbers({doc}));
    // The reply is checked in its encoded form, decoded again by the client's own type, so the
    // worker and the client have to agree on the layout. One command request has moved the count
    // from 0 to 1.
    EXPECT_EQ(RevisionReply::decode(w::serve_revision(numbers({doc})).value())->revision, 1u);
    // The second field is the revision the caller believes to be current. A match succeeds; a
    // mismatch is refused with both numbers in the text, so a caller can tell how far behind it
    // is.
    EXPECT_TRUE(w::require_revision(numbers({doc, 1})));
    auto stale = w::require_revision(numbers({doc, 0}));
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().message, fmt::format("stale: document {} is at 1, not 0", doc));
    // Forgetting a document removes its entry rather than resetting it to 0. Afterwards even the
    // formerly correct revision 1 gives "no such document", not "stale".
    w::forget_revision(doc);
    auto gone = w::serve_revision(numbers({doc}));
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind, vorn::ErrorKind::NotFound);
    EXPECT_EQ(gone.error().message, "no such document");
    EXPECT_EQ(w::require_revision(numbers({doc, 1})).error().message, "no such document");
    w::forget_revision(doc);  // twice is harmless
}

// ---- the render self-check's count ----

TEST(SelfCheck, CountsOnlyClearlyRedPixels) {
    struct Case {
        // The fields stand in the order of the bytes in a pixel: blue, green, red, then alpha.
        // Mixing up the order would count blue pixels as red.
        std::uint8_t b, g, r;
        std::uint64_t red;
    };
    // The pairs sit on both sides of the limits: red 201 counts and 200 does not, blue or green 79
    // counts and 80 does not. The last case is an even grey, which has a fair amount of red but as
    // much of the other two.
    const Case cases[] = {{0, 0, 255, 1},  {79, 79, 201, 1}, {0, 0, 200, 0},
                          {80, 0, 255, 0}, {0, 80, 255, 0},  {0xAB, 0xAB, 0xAB, 0}};
    for (const Case& c : cases) {
        const std::uint8_t pixel[] = {c.b, c.g, c.r, 255};
        EXPECT_EQ(w::count_red_pixels(pixel), c.red) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    std::vector<std::uint8_t> all(64 * 64 * 4, 0);
    // Starting at byte 2 and stepping by 4 touches the red byte of each pixel. The alpha bytes
    // stay 0 here while the single pixels above use 255, so the count must not depend on alpha. 64
    // * 64 gives the 4096 expected.
    for (std::size_t i = 2; i < all.size(); i += 4) all[i] = 255;
    EXPECT_EQ(w::count_red_pixels(all), 4096u);
}

// ---- notes ----

TEST(Notes, TimeoutsWakesAndTheEndOfSenders) {
    auto [sender, receiver] = w::notes_channel();
    auto start = std::chrono::steady_clock::now();
    // poll_wait turns the engine's timeout in microseconds into a wait: 0 does not block, 20'000
    // blocks for 20 ms, and -1 becomes no value at all, which receive takes as waiting without
    // limit.
    EXPECT_EQ(receiver->receive(w::poll_wait(0)).status, w::NoteReceiver::Status::Empty);
    EXPECT_EQ(receiver->receive(w::poll_wait(20'000)).status, w::NoteReceiver::Status::Empty);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
    EXPECT_EQ(w::poll_wait(-1), std::nullopt);
    EXPECT_EQ(w::poll_wait(1'500'000), std::chrono::nanoseconds(1'500'000'000));

    // A wake sent from another thread ends an unlimited wait.
    std::thread waker([s = sender] { w::NoteSender(s).send(w::Note{w::Note::What::Wake, 0, 0, {}}); });
    // With no timeout this returns only because the other thread sends; it does not matter whether
    // the wake arrives before or after the wait begins, since a note sent early stays in the
    // queue.
    auto woken = receiver->receive(std::nullopt);
    waker.join();
    EXPECT_EQ(woken.status, w::NoteReceiver::Status::Received);
    EXPECT_EQ(woken.note.what, w::Note::What::Wake);

    // Notes keep their order; once every sender is gone the queue drains, then reports the end.
    {
        w::NoteSender last(sender);
        last.send(w::Note{w::Note::What::Frame, 1, 7, {1, 2}});
        last.send(w::Note{w::Note::What::Closed, 0, 0, {}});
    }
    auto first = receiver->receive(std::nullopt);
    EXPECT_EQ(first.note.what, w::Note::What::Frame);
    EXPECT_EQ(first.note.id, 7u);
    // The payload travels with the note unchanged, and so does the id, which the reply to a frame
    // has to carry later.
    EXPECT_EQ(first.note.payload, (vorn_ipc::Bytes{1, 2}));
    EXPECT_EQ(receiver->receive(std::nullopt).note.what, w::Note::What::Closed);
}

TEST(Notes, AFrameWaitsBehindOneWakeAtMost) {
    auto [sender, receiver] = w::notes_channel();
    // Sending reports success even when the wake is merged with one that is already queued: the
    // sender only needs to know that the receiver will be woken.
    auto wake = [&s = sender] { return s.send(w::Note{w::Note::What::Wake, 0, 0, {}}); };
    // The engine asks for wake-ups while it is busy; the request read meanwhile comes next but one.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(wake());
    // Five wakes have left a single one in the queue, so the frame is second. The wake sent after
    // it is merged into the one at the front, not placed behind the frame: six wakes and one frame
    // give two notes in total.
    sender.send(w::Note{w::Note::What::Frame, 3, 9, {}});
    EXPECT_TRUE(wake());
    EXPECT_EQ(receiver->receive(w::poll_wait(0)).note.what, w::Note::What::Wake);
    auto frame = receiver->receive(w::poll_wait(0));
    EXPECT_EQ(frame.note.what, w::Note::What::Frame);
    EXPECT_EQ(frame.note.id, 9u);
    EXPECT_EQ(receiver->receive(w::poll_wait(0)).status, w::NoteReceiver::Status::Empty);
    // A wake-up after the last one was taken is queued again.
    EXPECT_TRUE(wake());
    EXPECT_EQ(receiver->receive(w::poll_wait(0)).note.what, w::Note::What::Wake);
}

TEST(Notes, NoSenderLeftEndsTheWait) {
    std::unique_ptr<w::NoteReceiver> receiver;
    {
        // Both ends live in this scope and only the receiver is moved out. Leaving the scope
        // destroys the sender, so the wait without limit below has to return Disconnected; if it
        // did not notice, the test would hang instead of failing.
        auto channel = w::notes_channel();
        receiver = std::move(channel.second);
    }
    EXPECT_EQ(receiver->receive(std::nullopt).status, w::NoteReceiver::Status::Disconnected);
}

// ---- profile clean-up ----

class Profile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart, and the counter
        // separates the tests within one program. The folder is removed before it is made, since
        // an earlier process with the same id may have left one behind.
        root_ = fs::temp_directory_path() / fmt::format("vorn-worker-unit-{}-{}", ::getpid(), counter_++);
        fs::remove_all(root_);
        fs::create_directories(root_ / "profile");
        capture_log::capture("info");
        // Records are kept across tests, so they are dropped here; otherwise a message of the
        // previous test would satisfy logged(), and the tests that expect silence would fail.
        capture_log::clear();
    }
    void TearDown() override { fs::remove_all(root_); }
    // The stream is a temporary and is closed at the end of the statement, so the file is on disk
    // with one byte when this returns. The parent folder has to exist already.
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
    bool logged(std::string_view message) {
        for (const auto& r : capture_log::records())
            if (r.message == message) return true;
        return false;
    }
    fs::path root_;
    static inline int counter_ = 0;
};

TEST_F(Profile, RemovesTheLockAndTheEnginesTemporaryEntriesOnly) {
    fs::path profile = root_ / "profile";
    touch(profile / ".lock");
    // Entries in tmp go by their name: those starting with "lu" are removed. This one is a folder
    // with content two levels deep, so removing it takes a recursive delete. "keep.txt" has
    // another start, and "l" is too short to match the prefix.
    fs::create_directories(profile / "tmp" / "lu12345.tmp" / "sub");
    touch(profile / "tmp" / "lu12345.tmp" / "sub" / "f");
    touch(profile / "tmp" / "lufile");
    touch(profile / "tmp" / "keep.txt");
    touch(profile / "tmp" / "l");
    fs::create_directories(root_ / "outside");
    touch(root_ / "outside" / "precious");
    touch(root_ / "outside-file");
    // The link's name matches the prefix, so the link itself must go, but the clean-up must not
    // follow it: a recursive delete through the link would empty a folder outside the profile.
    fs::create_directory_symlink(root_ / "outside", profile / "tmp" / "lu-dir-link");
    fs::create_symlink(root_ / "outside-file", profile / "tmp" / "lu-file-link");

    ASSERT_TRUE(w::clean_profile(profile));
    EXPECT_FALSE(fs::exists(profile / ".lock"));
    EXPECT_FALSE(fs::exists(profile / "tmp" / "lu12345.tmp"));
    EXPECT_FALSE(fs::exists(profile / "tmp" / "lufile"));
    // symlink_status looks at the link itself. Plain exists() follows it, and would also answer
    // false for a link that was left in place after its target had been deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(profile / "tmp" / "lu-dir-link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(profile / "tmp" / "lu-file-link")));
    EXPECT_TRUE(fs::exists(profile / "tmp" / "keep.txt"));
    EXPECT_TRUE(fs::exists(profile / "tmp" / "l"));
    EXPECT_TRUE(fs::exists(root_ / "outside" / "precious"));
    EXPECT_TRUE(fs::exists(root_ / "outside-file"));
    EXPECT_TRUE(logged("lok-worker: stale profile lock removed"));
    EXPECT_TRUE(logged("lok-worker: torn down"));
}

TEST_F(Profile, WithoutLockOrTempFolderNothingIsReported) {
    // A profile with neither a lock nor a temporary folder is a success, not an error: a missing
    // entry means there is nothing to do. The log stays quiet so that a message there means
    // something was really cleaned up.
    ASSERT_TRUE(w::clean_profile(root_ / "profile"));
    EXPECT_FALSE(logged("lok-worker: stale profile lock removed"));
    EXPECT_FALSE(logged("lok-worker: torn down"));
}

TEST_F(Profile, ALockThatIsAFolderStays) {
    fs::create_directories(root_ / "profile" / ".lock");
    auto cleaned = w::clean_profile(root_ / "profile");
    ASSERT_FALSE(cleaned);
    // On Linux, unlinking a folder gives error 21. The clean-up passes that on as a failure and
    // does not fall back to a recursive delete, so whatever a folder of that name holds is kept.
    EXPECT_EQ(cleaned.error().message, "profile lock stays: Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(root_ / "profile" / ".lock"));
}

TEST_F(Profile, ATempFileInsteadOfAFolderIsUnreadable) {
    // Listing a regular file as a folder gives error 20 on Linux. Only a tmp that is missing is
    // passed over; one that cannot be listed makes the clean-up fail.
    touch(root_ / "profile" / "tmp");
    auto cleaned = w::clean_profile(root_ / "profile");
    ASSERT_FALSE(cleaned);
    EXPECT_EQ(cleaned.error().message, "temp dir unreadable: Not a directory (os error 20)");
}

// ---- the dispatcher over a stand-in document ----

// A document whose function table answers like a one-page text document and records the calls it gets.
struct FakeDocument {
    static inline std::vector<std::string> calls;
    static inline std::size_t rects_size = 0;  // the page rectangles text is that many bytes, none when 0
    static inline std::uint8_t ink = 0;        // what paintTile fills the tile with
    static inline LibreOfficeKitCallback callback = nullptr;  // as registered last
    static inline void* callback_data = nullptr;
    LibreOfficeKitDocumentClass cls{};
    LibreOfficeKitDocument doc{};

    FakeDocument() {
        // LibreOfficeKit callers compare an entry's offset with nSize to learn whether the engine
        // has it. With 0 here the newer entries would look absent even though they are filled in.
        cls.nSize = sizeof cls;
        cls.destroy = [](LibreOfficeKitDocument*) { calls.push_back("destroy"); };
        cls.getDocumentType = [](LibreOfficeKitDocument*) { return 0; };
        cls.getDocumentSize = [](LibreOfficeKitDocument*, long* w, long* h) {
            *w = 12240;
            *h = 15840;
        };
        cls.setView = [](LibreOfficeKitDocument*, int view) {
            calls.push_back(fmt::format("setView {}", view));
        };
        // The same view number as in handle(), so that the "setView 4" entries in the record can
        // be matched to this document.
        cls.getView = [](LibreOfficeKitDocument*) { return 4; };
        cls.initializeForRendering = [](LibreOfficeKitDocument*, const char* arguments) {
            calls.push_back(arguments ? fmt::format("initialize {}", arguments) : std::string("initialize"));
        };
        // A null callback means that the registration is withdrawn. The last callback and its data
        // are kept so that a test can play the engine and report an event through them.
        cls.registerCallback = [](LibreOfficeKitDocument*, LibreOfficeKitCallback cb, void* data) {
            calls.push_back(cb ? "register" : "unregister");
            callback = cb;
            callback_data = data;
        };
        cls.postKeyEvent = [](LibreOfficeKitDocument*, int type, int, int key) {
            calls.push_back(fmt::format("key {} {}", type, key));
        };
        cls.postWindowExtTextInputEvent = [](LibreOfficeKitDocument*, unsigned, int type, const char* text) {
            calls.push_back(fmt::format("text {} {}", type, text));
        };
        cls.postUnoCommand = [](LibreOfficeKitDocument*, const char* command, const char*, bool) {
            calls.push_back(fmt::format("post {}", command));
        };
        // Results are allocated with strdup because the caller of this interface owns the strings
        // and frees them; a literal would crash on free. The second string is optional and is
        // filled only when the caller asked for it.
        cls.getTextSelection = [](LibreOfficeKitDocument*, const char*, char** used) {
            calls.push_back("selection");
            if (used) *used = strdup("text/plain;charset=utf-8");
            return strdup("typed");
        };
        cls.setClientZoom = [](LibreOfficeKitDocument*, int px, int, int tw, int) {
            calls.push_back(fmt::format("zoom {} {}", px, tw));
        };
        cls.setClientVisibleArea = [](LibreOfficeKitDocument*, int x, int y, int width, int height) {
            calls.push_back(fmt::format("area {} {} {} {}", x, y, width, height));
        };
        // Four bytes for each pixel, all set to the same value, so a test can tell by a single
        // byte which paint a buffer holds. One factor is widened first so that the product is
        // computed as std::size_t and not as int.
        cls.paintTile = [](LibreOfficeKitDocument*, unsigned char* buffer, int width, int height, int, int,
                           int, int) { std::memset(buffer, ink, std::size_t(width) * height * 4); };
        cls.getParts = [](LibreOfficeKitDocument*) { return 2; };
        cls.getPart = [](LibreOfficeKitDocument*) { return 1; };
        cls.getPartName = [](LibreOfficeKitDocument*, int part) {
            return strdup(fmt::format("Page {}", part).c_str());
        };
        // Part 0 has information and part 1 has none, which gives the tests a document whose list
        // of parts breaks off halfway.
        cls.getPartInfo = [](LibreOfficeKitDocument*, int part) -> char* {
            return part == 0 ? strdup("{\"visible\":\"1\"}") : nullptr;
        };
        // The text has no sensible content; its length is what counts. It is allocated with one
        // byte more than rects_size for the terminator, and is measured by that terminator.
        cls.getPartPageRectangles = [](LibreOfficeKitDocument*) -> char* {
            if (rects_size == 0) return nullptr;
            char* text = static_cast<char*>(std::malloc(rects_size + 1));
            std::memset(text, '0', rects_size);
            text[rects_size] = '\0';
            return text;
        };
        doc.pClass = &cls;
    }
    vorn_lok::ffi::Document handle() { return {&doc, 4}; }
};

// Keeps what is written, and takes a lent block as a pipe does: by reference, until the test says that the
// reader has taken it.
class LendingWriter final : public vorn_ipc::Writer {
  public:
    vorn::Status write_all(const std::uint8_t* src, std::size_t n) override {
        bytes_.insert(bytes_.end(), src, src + n);
        return {};
    }
    vorn::Status flush() override { return {}; }
    // The bytes are copied for reading replies back, and the span is kept to see whose memory was
    // lent. Returning true accepts the loan: from then on the lender must leave that memory
    // unchanged until lent_taken() is true.
    vorn::Result<bool> write_lent(const std::uint8_t* src, std::size_t n) override {
        bytes_.insert(bytes_.end(), src, src + n);
        lent = std::span(src, n);
        taken = false;
        return true;
    }
    bool lent_taken() override { return taken; }
    vorn_ipc::Bytes& bytes() { return bytes_; }

    std::span<const std::uint8_t> lent;
    // True at the start because nothing is on loan yet. write_lent clears it and the test sets it
    // again, which stands for the reader having emptied the pipe.
    bool taken = true;

  private:
    vorn_ipc::Bytes bytes_;
};

// An office that only takes options.
struct FakeOffice {
    static inline std::vector<std::string> options;
    LibreOfficeKitClass cls{};
    LibreOfficeKit kit{};
    FakeOffice() {
        cls.nSize = sizeof cls;
        cls.setOption = [](LibreOfficeKit*, const char* name, const char* value) {
            options.push_back(fmt::format("{}={}", name, value));
        };
        cls.registerCallback = [](LibreOfficeKit*, LibreOfficeKitCallback, void*) {};
        kit.pClass = &cls;
    }
};

class Dispatcher : public ::testing::Test {
  protected:
    // The worker owns the writer for the life of the process, and out_ is just a view of it.
    // Replies of all suites therefore collect in one buffer, and tests find their own by
    // remembering its size beforehand.
    static void SetUpTestSuite() {
        // The output is set once per process, by whichever suite comes first.
        if (out_) return;
        auto writer = std::make_unique<LendingWriter>();
        out_ = writer.get();
        w::set_output(std::move(writer));
    }
    void SetUp() override {
        capture_log::capture("info");
        capture_log::clear();
        FakeDocument::calls.clear();
    }

    struct Answer {
        std::uint8_t kind;
        vorn_ipc::Bytes payload;
        // For replies of kind 101. In this fixture 100 is the kind of a success and 101 that of a
        // failure, whose payload is an encoded ErrorReply.
        std::string error() const { return ErrorReply::decode(payload).value().message; }
    };
    // Runs one request to its end on this thread and reads the answer from the part of the output
    // written meanwhile. The fixed id 42 must come back in the reply, and the reader must stop
    // exactly at the end of the output: a second reply, or stray bytes, would leave a remainder.
    Answer ask(std::uint8_t kind, const vorn_ipc::Bytes& payload) {
        std::size_t from = out_->bytes().size();
        w::dispatch_request(office_, kind, 42, payload);
        vorn_ipc::SliceReader r(std::span(out_->bytes()).subspan(from));
        auto frame = vorn_ipc::read_frame(r, vorn_ipc::kFrameCap);
        EXPECT_TRUE(frame && *frame);
        EXPECT_EQ((*frame)->id, 42u);
        EXPECT_EQ(r.position(), out_->bytes().size() - from) << "exactly one reply";
        return {(*frame)->kind, (*frame)->payload};
    }
    std::uint64_t open_fake(FakeDocument& fake) {
        std::uint64_t id = w::new_document();
        w::register_document(id, fake.handle());
        w::add_document(id, fake.handle());
        return id;
    }

    static inline LendingWriter* out_ = nullptr;
    FakeOffice fake_office_;
    // Points into fake_office_ and therefore is valid as long as this fixture is. A copy handed to
    // put_office has to be taken back before the test ends.
    vorn_lok::ffi::Office office_{&fake_office_.kit, nullptr};
};

TEST_F(Dispatcher, UnknownAndLaterKinds) {
    for (std::uint8_t kind : {0, 9, 13, 37, 200}) {
        Answer a = ask(kind, {});
        EXPECT_EQ(a.kind, 101);
        EXPECT_EQ(a.error(), fmt::format("unknown request {}", kind));
    }
    // A request that is known but cut short gets its own text instead of "unknown request". For
    // kind 10 the payload is read before the refusal, so an empty one is reported as short and a
    // complete one as a probe.
    EXPECT_EQ(ask(12, numbers({1})).error(), "a short frame");
    EXPECT_EQ(ask(10, {}).error(), "a short frame");
    vorn_ipc::PayloadBuilder macro;
    macro.put_text("macro:///Standard.Module1.Main");
    EXPECT_EQ(ask(10, macro.bytes()).error(), "run_macro is a dev-only probe");
    bool warned = false;
    for (const auto& r : capture_log::records())
        warned |= r.level == vorn_platform::logging::Level::Warn &&
                  r.message == "lok-worker: request 9 failed (Other)";
    EXPECT_TRUE(warned);
}

TEST_F(Dispatcher, UnknownDocumentsAndRangeChecksComeFirst) {
    constexpr std::uint64_t kNever = 0xdead;
    EXPECT_EQ(ask(3, numbers({kNever})).error(), "no such document");
    // Closing is the exception among these requests: a document that is not there is already
    // closed, so the answer is an empty success. A client may repeat a Close without handling an
    // error.
    Answer closed = ask(5, numbers({kNever}));
    EXPECT_EQ(closed.kind, 100);
    EXPECT_TRUE(closed.payload.empty());
    // The part index and the view area are checked before the document is looked up.
    EXPECT_EQ(ask(24, numbers({kNever, 2'147'483'648})).error(),
              "out of range integral type conversion attempted");
    // 5 fits a part index, so the request gets as far as the lookup and fails there. 2'147'483'648
    // is one more than the largest 32-bit signed number and is refused earlier, with the text of
    // the conversion.
    EXPECT_EQ(ask(24, numbers({kNever, 5})).error(), "no such document");
    // Signed values travel as 64-bit two's complement, so ~0ull is -1 and within range; the lookup
    // is what fails. The request after it puts 2^31 in the same field, which is too large.
    EXPECT_EQ(ask(25, numbers({kNever, 0, 0, ~0ull, 100, 256, 3840})).error(), "no such document");
    EXPECT_EQ(ask(25, numbers({kNever, 0, 0, 2'147'483'648, 100, 256, 3840})).error(),
              "out of range integral type conversion attempted");
    // The function name is read before the lookup.
    EXPECT_EQ(ask(28, numbers({kNever})).error(), "a short frame");
}

TEST_F(Dispatcher, SizeViewAreaPartsAndClose) {
    FakeDocument fake;
    std::uint64_t id = open_fake(fake);

    auto size = DocumentSizeReply::decode(ask(3, numbers({id})).payload).value();
    // The last two numbers are the tile size in pixels and in document units that the client
    // announced last. They are 0 until a view area request sets them, and 256 and 3840 after the
    // one below.
    EXPECT_EQ(size, (DocumentSizeReply{12240, 15840, 0, 0}));
    Answer area = ask(25, numbers({id, 0, 0, ~0ull, 100, 256, 3840}));
    // The text after << is evaluated only when the check fails, so decoding the payload as an
    // error does no harm for a successful answer.
    EXPECT_EQ(area.kind, 100) << area.error();
    EXPECT_NE(std::find(FakeDocument::calls.begin(), FakeDocument::calls.end(), "area 0 0 -1 100"),
              FakeDocument::calls.end());
    size = DocumentSizeReply::decode(ask(3, numbers({id})).payload).value();
    EXPECT_EQ(size, (DocumentSizeReply{12240, 15840, 256, 3840}));
    // No call reached the document before rendering was initialised: the record was emptied in
    // SetUp, before the document was opened.
    EXPECT_EQ(FakeDocument::calls.front(), "initialize");

    // Every part's name and information; the second part has none, which fails the whole answer.
    Answer parts = ask(23, numbers({id}));
    EXPECT_EQ(parts.error(), "part 1 has no info");
    Answer rects = ask(20, numbers({id}));
    EXPECT_EQ(PageRectsReply::decode(rects.payload).value().text, "");
    // Every engine call went to the document's own view.
    EXPECT_NE(std::find(FakeDocument::calls.begin(), FakeDocument::calls.end(), "setView 4"),
              FakeDocument::calls.end());

    FakeDocument::calls.clear();
    EXPECT_EQ(ask(5, numbers({id})).kind, 100);
    // The callback is withdrawn before the document is destroyed, so the engine cannot report an
    // event of a dying document to the worker. The exact comparison also shows that Close makes no
    // other recorded call.
    EXPECT_EQ(FakeDocument::calls, (std::vector<std::string>{"unregister", "destroy"}));
    EXPECT_FALSE(w::is_registered(id));
    EXPECT_FALSE(w::revision_of(id));
    EXPECT_EQ(ask(3, numbers({id})).error(), "no such document");
}

TEST_F(Dispatcher, AReplyOverTheCapBecomesAnError) {
    FakeDocument fake;
    std::uint64_t id = open_fake(fake);
    FakeDocument::rects_size = vorn_ipc::kFrameCap;  // with its length field, four bytes over
    Answer a = ask(20, numbers({id}));
    FakeDocument::rects_size = 0;
    EXPECT_EQ(a.kind, 101);
    // The text has 67108864 bytes and its length field 4, hence 67108868. The size is checked
    // before anything is written, so the client still gets one well-formed reply for its id and
    // the stream stays readable.
    EXPECT_EQ(a.error(), "a 67108868 byte frame is over the 67108864 byte cap");
    bool warned = false;
    for (const auto& r : capture_log::records())
        warned |= r.message == "lok-worker: request 20: a 67108868 byte frame is over the 67108864 byte cap";
    EXPECT_TRUE(warned);
    ask(5, numbers({id}));
}

TEST_F(Dispatcher, RevisionsMoveWithEditingRequests) {
    FakeDocument fake;
    std::uint64_t id = open_fake(fake);
    // A refused key (Ctrl+Q) still counts as an edit.
    EXPECT_EQ(ask(11, numbers({id, 0, 0x2210})).error(), "key 8720 closes the kernel's frame");
    // The count moves before the handler runs, so the refusal of the key comes too late to undo
    // it: 0x2210 is the 8720 in the error, and the revision is 1. Reading the revision does not
    // move it, so the checks that follow still find 1.
    EXPECT_EQ(RevisionReply::decode(ask(34, numbers({id})).payload).value().revision, 1u);
    EXPECT_EQ(ask(33, numbers({id, 1})).kind, 100);
    EXPECT_EQ(ask(33, numbers({id, 0})).error(), fmt::format("stale: document {} is at 1, not 0", id));
    ask(5, numbers({id}));
}

TEST_F(Dispatcher, AFailedLoadLeavesNothingBehind) {
    FakeDocument fake;
    std::uint64_t id = w::new_document();
    vorn_lok::ffi::Document doc = fake.handle();
    // The document is registered but not added to the table, which is the state of a load that
    // fails halfway. Undoing it takes the callback away, destroys the engine's document and drops
    // the revisions, in the reverse of the order in which they were set up.
    w::register_document(id, doc);
    ASSERT_TRUE(w::is_registered(id));
    w::forget_failed_load(id, doc);
    EXPECT_FALSE(w::is_registered(id));
    EXPECT_FALSE(w::revision_of(id));
    EXPECT_EQ(FakeDocument::calls,
              (std::vector<std::string>{"initialize", "register", "unregister", "destroy"}));
    EXPECT_EQ(ask(34, numbers({id})).error(), "no such document");
}

TEST_F(Dispatcher, APasswordWithNulIsRefusedBeforeTheEngine) {
    // The length is given because a plain literal would end at the NUL. The string is seven bytes,
    // and passing it to the engine as a C string would silently shorten the password to "se".
    Answer a = ask(2, OpenRequest{"file:///tmp/x.odt", std::string("se\0cret", 7)}.encode());
    EXPECT_EQ(a.error(), "a password with NUL");
    // A URL with a NUL never reaches the engine either, for a load or for the self-check.
    std::string nul_url("file:///tmp/a\0b.odt", 19);
    EXPECT_EQ(ask(2, OpenRequest{nul_url, ""}.encode()).error(), "the string holds a NUL");
    EXPECT_EQ(ask(7, SelfCheckRequest{nul_url}.encode()).error(), "the string holds a NUL");
    EXPECT_EQ(ask(2, numbers({1})).error(), "a short frame");
}

// An engine that asks once, naming only the file as 7.4's Word 97 filter does, and fails the load unless
// the answer carried "secret". An answer must name the load as the engine filed it.
struct AskingEngine {
    static inline std::vector<std::string> answers;
    static inline std::string last_url;
    static inline bool ask = true;
    // The question comes while the load is still running and on the same thread, as the engine
    // asks it. The load then fails whatever the answer was; last_url shows under which address the
    // worker handed the file over.
    static LibreOfficeKitDocument* load(LibreOfficeKit*, const char* url, const char*) {
        if (ask) w::password_callback(LOK_CALLBACK_DOCUMENT_PASSWORD, "secret.doc", nullptr);
        last_url = url;
        return nullptr;
    }
    // A null password is how an answer says that there is none, and it is recorded as "(none)" to
    // keep it apart from an empty string.
    static void answer(LibreOfficeKit*, const char* url, const char* password) {
        answers.push_back(fmt::format("{} {}", url, password ? password : "(none)"));
    }
    static char* error(LibreOfficeKit*) { return strdup("loadComponentFromURL returned an empty reference"); }
};

TEST_F(Dispatcher, APasswordQuestionIsAnsweredForTheLoadsUrlAndAFailedAskedLoadNeedsThePassword) {
    fake_office_.cls.documentLoadWithOptions = AskingEngine::load;
    fake_office_.cls.setDocumentPassword = AskingEngine::answer;
    fake_office_.cls.getError = AskingEngine::error;
    fake_office_.cls.freeError = [](char* text) { std::free(text); };
    // The kept office is a copy of the handle and still points at the fixture's table, so the
    // entries set above are in effect. It is taken out again at the end of the test.
    w::put_office(std::make_unique<vorn_lok::ffi::Office>(office_));
    AskingEngine::answers.clear();
    AskingEngine::ask = true;
    // Either way the engine asked and the load failed, so both requests get the same text. They
    // differ in the answer: "wrong" is passed on, and an empty password becomes no password.
    for (std::string_view password : {"wrong", ""})
        EXPECT_EQ(
            ask(2, OpenRequest{"file:///tmp/w/sub/../secret.doc", std::string(password)}.encode()).error(),
            "the document needs its password");
    // The path is brought to its normal form before loading, so sub/.. disappears. The answers
    // carry this address and not the bare "secret.doc" from the question, since the engine matches
    // an answer to a load by its address.
    EXPECT_EQ(AskingEngine::last_url, "file:///tmp/w/secret.doc");
    EXPECT_EQ(AskingEngine::answers, (std::vector<std::string>{"file:///tmp/w/secret.doc wrong",
                                                               "file:///tmp/w/secret.doc (none)"}));
    // A load the engine asked nothing about keeps its own text; the slot is empty after each load.
    AskingEngine::ask = false;
    EXPECT_EQ(ask(2, OpenRequest{"file:///tmp/w/plain.doc", "wrong"}.encode()).error(),
              "loadComponentFromURL returned an empty reference");
    // Outside a load there is no address or password to use, so the question is answered for the
    // name the engine gave, with no password. This also shows that "wrong" from the load before
    // was not kept.
    w::password_callback(LOK_CALLBACK_DOCUMENT_PASSWORD, "file:///tmp/w/late.doc", nullptr);
    EXPECT_EQ(AskingEngine::answers.back(), "file:///tmp/w/late.doc (none)");
    w::take_office();
}

TEST_F(Dispatcher, TheAuthorReachesEveryOpenDocumentsView) {
    FakeDocument fake;
    std::uint64_t id = open_fake(fake);
    FakeDocument::calls.clear();
    FakeOffice::options.clear();
    EXPECT_EQ(ask(27, AuthorRequest{"Ada \"Q\" Lovelace"}.encode()).kind, 100);
    // The option gets the name as it is, with bare quotes, while the same name inside the JSON
    // argument below has them escaped. An unescaped quote would end the JSON string early.
    EXPECT_EQ(FakeOffice::options, (std::vector<std::string>{"author=Ada \"Q\" Lovelace"}));
    // The view is chosen first because initialising applies to the current view. In the other
    // order the author could end up in the view of another document.
    EXPECT_EQ(
        FakeDocument::calls,
        (std::vector<std::string>{
            "setView 4", R"(initialize {".uno:Author":{"type":"string","value":"Ada \"Q\" Lovelace"}})"}));
    EXPECT_EQ(ask(27, AuthorRequest{std::string("a\0b", 3)}.encode()).error(), "the string holds a NUL");
    ask(5, numbers({id}));
}

TEST_F(Dispatcher, ALentTilesPixelsStayAsSentUntilTheReaderHasTakenThem) {
    FakeDocument fake;
    std::uint64_t id = open_fake(fake);
    const auto tile = vorn_lok::client::TileRequest{id, 0, 0, 3840, 3840, 64, 64}.encode();
    // The size is checked as well because all_of is true for an empty range, so a reply without
    // pixels would pass otherwise.
    auto inked = [](std::span<const std::uint8_t> pixels, std::uint8_t ink) {
        return pixels.size() == 64u * 64 * 4 &&
               std::all_of(pixels.begin(), pixels.end(), [&](auto b) { return b == ink; });
    };
    FakeDocument::ink = 0x11;
    ASSERT_EQ(ask(12, tile).kind, 100);
    // A view into the worker's own buffer, not a copy. That is the point of the test: if the
    // worker painted over the buffer, the change would show here.
    const std::span<const std::uint8_t> first = out_->lent;
    // Eight bytes in front of the pixels, then 64 * 64 * 4 = 16384 bytes of them, 16392 in total.
    // The checks of the colour skip those eight.
    ASSERT_EQ(first.size(), 8 + 64u * 64 * 4);
    // The reader has not taken it yet: the next tile goes into another buffer, and is copied.
    FakeDocument::ink = 0x22;
    Answer second = ask(12, tile);
    EXPECT_TRUE(inked(std::span(second.payload).subspan(8), 0x22));
    // lent still names the first buffer, so write_lent was not called for the second tile; its
    // bytes went through the ordinary write. Had the buffer been reused, the first tile's bytes
    // would now be 0x22.
    EXPECT_EQ(out_->lent.data(), first.data());
    EXPECT_TRUE(inked(first.subspan(8), 0x11));
    // Taken: the first buffer is painted into and lent again.
    out_->taken = true;
    FakeDocument::ink = 0x33;
    Answer third = ask(12, tile);
    EXPECT_TRUE(inked(std::span(third.payload).subspan(8), 0x33));
    // The same address as for the first tile: once the loan is over the buffer is used again, and
    // no new one is needed.
    EXPECT_EQ(out_->lent.data(), first.data());
    // The writer is shared by the suites, so the loan is ended here and the next test starts with
    // nothing outstanding.
    out_->taken = true;
    ask(5, numbers({id}));
}

TEST_F(Dispatcher, TeardownDestroysEveryDocumentBeforeTheOffice) {
    FakeDocument first, second;
    std::uint64_t a = open_fake(first);
    std::uint64_t b = open_fake(second);
    FakeDocument::calls.clear();
    LibreOfficeKitClass cls{};
    cls.nSize = sizeof cls;
    cls.destroy = [](LibreOfficeKit*) { FakeDocument::calls.push_back("office destroy"); };
    // A result other than 0 means that the engine's threads have ended, which is what the log line
    // "threads joined=true" reports.
    cls.joinThreads = [](LibreOfficeKit*) {
        FakeDocument::calls.push_back("join threads");
        return 1;
    };
    LibreOfficeKit kit{};
    kit.pClass = &cls;
    w::put_office(std::make_unique<vorn_lok::ffi::Office>(vorn_lok::ffi::Office{&kit, nullptr}));

    ASSERT_TRUE(w::teardown());
    // The order goes in stages over all documents, not document by document: every callback is
    // withdrawn before the first document is destroyed, so destroying one cannot raise an event in
    // another. The threads are joined when no document is left, and the office goes last.
    EXPECT_EQ(FakeDocument::calls, (std::vector<std::string>{"unregister", "unregister", "destroy", "destroy",
                                                             "join threads", "office destroy"}));
    // The slot has to be empty, since a second teardown or a late callback would otherwise reach
    // an office that has been destroyed.
    EXPECT_EQ(w::kept_office(), nullptr);
    EXPECT_FALSE(w::is_registered(a));
    EXPECT_FALSE(w::is_registered(b));
    EXPECT_TRUE(w::worker_docs().with([](const w::DocTable& docs) { return docs.empty(); }));
    std::vector<std::string> lines;
    for (const auto& r : capture_log::records()) lines.push_back(r.message);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "lok-worker: threads joined=true"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "lok: destroyed"), lines.end());
    // The profile slot was never set here: no profile clean-up runs.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "lok-worker: torn down"), lines.end());
}

// ---- loading the office: the refusals before the engine runs ----

// The poll callback over a pipe that stands for standard input, with the office and output of the
// dispatcher's tests. The notes slot is set once per process, so the suite opens it once.
class Poll : public Dispatcher {
  protected:
    static void SetUpTestSuite() {
        // Called by hand because this static function hides the base's, and GoogleTest runs just
        // this one. When the output is already set the call returns at once.
        Dispatcher::SetUpTestSuite();
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // The writing end, which queue() uses as the client would. It stays open until the process
        // ends, since an end of input would stop the reader for the tests that follow.
        input_ = fds[1];
        auto sender = w::open_notes();
        ASSERT_TRUE(sender);
        EXPECT_FALSE(w::open_notes()) << "the loop is served twice";
        // The reader blocks on the pipe, as it does on standard input, and turns frames into
        // notes. It is detached because nothing ends the input, so joining it would never return.
        std::thread([fd = fds[0], sender = *sender] {
            vorn_ipc::FdReader in(fd);
            w::stdin_reader(in, sender);
        }).detach();
        w::allow_pauses();
    }
    void SetUp() override {
        Dispatcher::SetUp();
        w::put_office(std::make_unique<vorn_lok::ffi::Office>(office_));
        w::end_idle_hold();  // a load of the dispatcher's tests holds the engine's idle work
    }
    void TearDown() override {
        w::end_idle_hold();
        (void)w::take_office();
    }

    void queue(std::uint8_t kind, std::uint64_t id, const vorn_ipc::Bytes& payload) {
        vorn_ipc::BytesWriter frame;
        ASSERT_TRUE(vorn_ipc::write_frame(frame, kind, id, payload));
        // The frame goes out in a single write, and the count is compared to make sure that it
        // went out whole; half a frame would leave the reader waiting and shift all later ones.
        ASSERT_EQ(::write(input_, frame.bytes().data(), frame.bytes().size()),
                  static_cast<ssize_t>(frame.bytes().size()));
    }
    // The ids of the replies written since `from`, in order.
    std::vector<std::uint64_t> replies_since(std::size_t from) {
        std::vector<std::uint64_t> ids;
        vorn_ipc::SliceReader r(std::span(out_->bytes()).subspan(from));
        while (true) {
            // At the end of the output there is no further frame, and that ends the loop. The
            // replies' kinds are not looked at, so an error reply counts by its id like any other.
            auto frame = vorn_ipc::read_frame(r, vorn_ipc::kFrameCap);
            if (!frame || !*frame) return ids;
            ids.push_back((*frame)->id);
        }
    }
    // The reader is a thread of its own, so a frame just queued is not visible at once. This asks
    // again until it is, or until the limit has passed, so a lost frame fails the test instead of
    // blocking it. It tells that something waits, not how many frames do.
    static bool input_waits_within(std::chrono::milliseconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!w::any_input_callback(nullptr))
            if (std::chrono::steady_clock::now() > deadline) return false;
        return true;
    }

    static inline int input_ = -1;
};

TEST_F(Poll, WithNothingQueuedItReturnsAtOnceOrAtTheEndOfItsTimeout) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    // The result tells the engine whether something was taken: 0 for a timeout, 1 for a wake or a
    // request. The timeout is in microseconds, so 1'500'000 below is one and a half seconds; the
    // upper bounds leave room for a busy machine.
    EXPECT_EQ(w::poll_callback(nullptr, 0), 0);
    EXPECT_LT(Clock::now() - start, 100ms);
    start = Clock::now();
    EXPECT_EQ(w::poll_callback(nullptr, 1'500'000), 0);
    EXPECT_GE(Clock::now() - start, 1500ms);
    EXPECT_LT(Clock::now() - start, 2500ms);
}

TEST_F(Poll, AWakeEndsAWaitWithoutLimitAndDispatchesNothing) {
    std::size_t from = out_->bytes().size();
    std::thread engine([] {
        // The pause lets the poll begin its wait first, so that the wake has to interrupt it and
        // is not simply found in the queue.
        std::this_thread::sleep_for(50ms);
        w::wake_callback(nullptr);
    });
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);
    engine.join();
    EXPECT_EQ(out_->bytes().size(), from);
}

TEST_F(Poll, AFrameCountsAsInputUntilThePollTakesItAndRepliesFollowTheFrames) {
    std::size_t from = out_->bytes().size();
    EXPECT_FALSE(w::any_input_callback(nullptr));
    queue(kind_byte(RequestKind::DocumentSize), 7, encode_doc(70));
    queue(kind_byte(RequestKind::DocumentSize), 8, encode_doc(80));
    ASSERT_TRUE(input_waits_within(5s));
    // Without a hold after a load, two size requests take two polls: one request is served, and
    // the engine gets the thread back before the next. The document ids need not exist, since an
    // error is a reply too.
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);
    EXPECT_FALSE(w::any_input_callback(nullptr));
    EXPECT_EQ(replies_since(from), (std::vector<std::uint64_t>{7, 8}));
}

// A read after typing waits for the engine to report the typed input laid out; inside the engine's loop
// that report comes only once the poll has returned, so the read pauses and the frames behind it wait.
TEST_F(Poll, FramesBehindAPausedRequestWaitUntilItIsAnswered) {
    FakeDocument fake;
    std::uint64_t doc = open_fake(fake);
    std::size_t from = out_->bytes().size();
    queue(kind_byte(RequestKind::Key), 11, KeyRequest{doc, 'a', 512}.encode());
    queue(kind_byte(RequestKind::SelectionText), 12, encode_doc(doc));
    queue(kind_byte(RequestKind::DocumentSize), 13, encode_doc(doc));
    ASSERT_TRUE(input_waits_within(5s));

    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);  // the key
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);  // the read posts the layout command and pauses
    EXPECT_TRUE(w::request_paused());
    // Each of these polls waits 10 ms and reports 0, although request 13 is in the queue. Serving
    // it now would let its reply overtake that of request 12.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w::poll_callback(nullptr, 10'000), 0);
    EXPECT_EQ(replies_since(from), std::vector<std::uint64_t>{11});

    // The engine's loop runs the document callback on this thread.
    ASSERT_TRUE(FakeDocument::callback);
    // Plays the engine: the result of the layout command arrives through the callback registered
    // when the document was opened, with the data registered along with it. That is what the
    // paused read is waiting for.
    FakeDocument::callback(LOK_CALLBACK_UNO_COMMAND_RESULT,
                           R"({"commandName": ".uno:Repaginate", "success": true})",
                           FakeDocument::callback_data);
    // The paused request is finished first, which already counts as something done, so a poll with
    // no waiting time returns 1. Request 13 follows in the next one.
    EXPECT_EQ(w::poll_callback(nullptr, 0), 1);
    EXPECT_FALSE(w::request_paused());
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);
    EXPECT_EQ(replies_since(from), (std::vector<std::uint64_t>{11, 12, 13}));
    auto posted = std::find(FakeDocument::calls.begin(), FakeDocument::calls.end(), "post .uno:Repaginate");
    ASSERT_NE(posted, FakeDocument::calls.end());
    // The search starts at the posted command, so it finds a selection read that came after it.
    // One made before the layout command could miss the text typed last.
    EXPECT_NE(std::find(posted, FakeDocument::calls.end(), "selection"), FakeDocument::calls.end());
    EXPECT_TRUE(ask(kind_byte(RequestKind::Close), encode_doc(doc)).kind == 100);
}

// After a load the window's reads and first tiles come one after another; the engine, handed the thread
// between two of them, would run a piece of its idle work first. So they are served in one poll callback,
// and the engine hears that input waits, until the hold ends: at the first key, or when none came for a
// while.
TEST_F(Poll, AfterALoadTheRequestsThatFollowAreServedInOneCallUntilInputOrQuietEndsTheHold) {
    using Clock = std::chrono::steady_clock;
    FakeDocument fake;
    std::uint64_t doc = open_fake(fake);
    std::size_t from = out_->bytes().size();
    w::hold_idle_after_load(Clock::now());
    EXPECT_TRUE(w::any_input_callback(nullptr)) << "the engine comes back between its tasks";
    // The hold alone makes any_input_callback answer true. It is ended here so that
    // input_waits_within below reports the real arrival of a frame, and is started again once one
    // is there.
    w::end_idle_hold();
    queue(kind_byte(RequestKind::DocumentSize), 21, encode_doc(doc));
    queue(kind_byte(RequestKind::PageRects), 22, encode_doc(doc));
    ASSERT_TRUE(input_waits_within(5s));
    w::hold_idle_after_load(Clock::now());
    auto start = Clock::now();
    // Waiting for the first request: the reader counts a request as waiting a moment before it hands it on.
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);
    // One poll has answered both requests, where the test without a hold needed two. The poll then
    // stays for the quiet time, in case a third follows, and its running out ends the hold.
    EXPECT_EQ(replies_since(from), (std::vector<std::uint64_t>{21, 22}));
    EXPECT_GE(Clock::now() - start, w::kIdleHoldQuiet) << "the poll waited for a request to follow";
    EXPECT_FALSE(w::any_input_callback(nullptr)) << "no request came: the hold is over";
    EXPECT_EQ(w::poll_callback(nullptr, 0), 0);

    // A key goes to the engine at once: the request behind it waits for the next poll.
    from = out_->bytes().size();
    queue(kind_byte(RequestKind::Key), 23, KeyRequest{doc, 'a', 512}.encode());
    queue(kind_byte(RequestKind::DocumentSize), 24, encode_doc(doc));
    ASSERT_TRUE(input_waits_within(5s));
    w::hold_idle_after_load(Clock::now());
    // The hold is on, yet the poll returns after the key with request 24 still queued. The key
    // ends the hold, and the next poll serves the request behind it.
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);
    EXPECT_EQ(replies_since(from), std::vector<std::uint64_t>{23});
    EXPECT_FALSE(w::idle_held_until(Clock::now()));
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);
    EXPECT_EQ(replies_since(from), (std::vector<std::uint64_t>{23, 24}));
    EXPECT_TRUE(ask(kind_byte(RequestKind::Close), encode_doc(doc)).kind == 100);
}

// A typed letter's text, the end of its composition and the revision read come together; the engine runs
// a text input within the call that hands it over, so the three are served in one call and its work after an
// edit runs once. A paint after a paint is served at once too; what else waits (a read, a tile after a
// key) has the engine run first.
TEST_F(Poll, TextThenItsEndThenARevisionReadAreServedInOneCallAKeyWithItsReadAndPaintsTogether) {
    FakeDocument fake;
    std::uint64_t doc = open_fake(fake);
    std::size_t from = out_->bytes().size();
    FakeDocument::calls.clear();
    // The nine requests fall into five groups, one for each poll below: 31 to 33, then 34, then 35
    // and 36, then 37 and 38, then 39. The second field of a text input is its type, 0 for text
    // and 2 for its end.
    queue(kind_byte(RequestKind::TextInput), 31, TextInputRequest{doc, 0, "a"}.encode());
    queue(kind_byte(RequestKind::TextInput), 32, TextInputRequest{doc, 2, ""}.encode());
    queue(kind_byte(RequestKind::Revision), 33, encode_doc(doc));
    queue(kind_byte(RequestKind::DocumentSize), 34, encode_doc(doc));
    queue(kind_byte(RequestKind::Key), 35, KeyRequest{doc, 0, 1283}.encode());
    queue(kind_byte(RequestKind::Revision), 36, encode_doc(doc));
    queue(kind_byte(RequestKind::Tile), 37,
          vorn_lok::client::TileRequest{doc, 0, 0, 3840, 3840, 256, 256}.encode());
    queue(kind_byte(RequestKind::Tile), 38,
          vorn_lok::client::TileRequest{doc, 3840, 0, 3840, 3840, 256, 256}.encode());
    queue(kind_byte(RequestKind::DocumentSize), 39, encode_doc(doc));
    // Served only once waiting: the reader hands the frames on within a moment of their writing.
    ASSERT_TRUE(input_waits_within(5s));
    // The wait above ends with the first frame, but grouping depends on the following frames being
    // in the queue when the poll looks. The extra time lets the reader hand on the other eight.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);
    EXPECT_EQ(replies_since(from), (std::vector<std::uint64_t>{31, 32, 33}));
    std::vector<std::string> typed;
    for (const auto& call : FakeDocument::calls)
        if (call.starts_with("text ")) typed.push_back(call);
    // The second entry ends in a space because its text is empty. Both calls were made within the
    // one poll, in the order of the requests.
    EXPECT_EQ(typed, (std::vector<std::string>{"text 0 a", "text 2 "}));
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);
    EXPECT_EQ(replies_since(from), (std::vector<std::uint64_t>{31, 32, 33, 34}));
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);
    // A key is joined by the revision read behind it, which is answered from the worker's own
    // count. The tile after them must wait for the next poll, so that the engine has handled the
    // key before painting.
    EXPECT_EQ(replies_since(from), (std::vector<std::uint64_t>{31, 32, 33, 34, 35, 36}));
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);
    EXPECT_EQ(replies_since(from), (std::vector<std::uint64_t>{31, 32, 33, 34, 35, 36, 37, 38}));
    EXPECT_EQ(w::poll_callback(nullptr, -1), 1);
    EXPECT_EQ(replies_since(from), (std::vector<std::uint64_t>{31, 32, 33, 34, 35, 36, 37, 38, 39}));
    EXPECT_TRUE(ask(kind_byte(RequestKind::Close), encode_doc(doc)).kind == 100);
}

TEST(IdleHold, APaintedTileEndsItSoonAndInputEndsItAtOnce) {
    using Clock = std::chrono::steady_clock;
    // The functions take the time as an argument, so the test computes moments from t0 and never
    // sleeps.
    auto t0 = Clock::now();
    w::hold_idle_after_load(t0);
    EXPECT_EQ(w::idle_held_until(t0), t0 + w::kIdleHoldAfterLoad);
    // The first tile replaces the long limit after a load by a short one counted from the tile,
    // here t0 + 10 ms + kIdleHoldAfterTile. Counting again from later tiles would let a steady run
    // of paints put off the idle work without end.
    w::note_tile_for_idle_hold(t0 + 10ms);
    EXPECT_EQ(w::idle_held_until(t0), t0 + 10ms + w::kIdleHoldAfterTile);
    w::note_tile_for_idle_hold(t0 + 50ms);  // the first screen's next tiles do not lengthen it
    EXPECT_EQ(w::idle_held_until(t0), t0 + 10ms + w::kIdleHoldAfterTile);
    // The end itself no longer belongs to the hold: asked at exactly that moment, there is none.
    EXPECT_FALSE(w::idle_held_until(t0 + 10ms + w::kIdleHoldAfterTile));
    w::note_tile_for_idle_hold(t0);  // no hold: a tile starts none
    EXPECT_FALSE(w::idle_held_until(t0 + 10ms + w::kIdleHoldAfterTile));

    // Requests that a window makes while it shows a new document: reads, paints, the view area and
    // named commands. They leave the hold in place, so the next one can be served in the same
    // poll.
    for (RequestKind kind :
         {RequestKind::DocumentSize, RequestKind::PageRects, RequestKind::CommandValues, RequestKind::Command,
          RequestKind::ViewArea, RequestKind::Revision, RequestKind::Tile})
        EXPECT_TRUE(w::keeps_idle_hold(kind_byte(kind))) << static_cast<int>(kind);
    // User input ends the hold, and so do saving, exporting and closing. A kind that is not known,
    // 200 below, is treated like these.
    for (RequestKind kind :
         {RequestKind::Key, RequestKind::TextInput, RequestKind::Mouse, RequestKind::Paste, RequestKind::Cut,
          RequestKind::SaveAs, RequestKind::Close, RequestKind::ExportPdf})
        EXPECT_FALSE(w::keeps_idle_hold(kind_byte(kind))) << static_cast<int>(kind);
    EXPECT_FALSE(w::keeps_idle_hold(200));
    // A named command goes on holding, but the engine runs it before the next request is taken.
    EXPECT_FALSE(w::posts_nothing(kind_byte(RequestKind::Command)));
    // posts_nothing is a separate question from keeps_idle_hold: a named command keeps the hold
    // but leaves work with the engine, so the next request must wait, while Open, reads and paints
    // leave none.
    for (RequestKind kind :
         {RequestKind::Open, RequestKind::DocumentSize, RequestKind::Tile, RequestKind::ViewArea})
        EXPECT_TRUE(w::posts_nothing(kind_byte(kind))) << static_cast<int>(kind);
    EXPECT_FALSE(w::posts_nothing(kind_byte(RequestKind::Key)));
    // The hold is state of the whole process, so it is ended here to keep it from reaching the
    // tests that run after this one.
    w::end_idle_hold();
}

// A typed key's paint comes a moment after the key: until it is asked for, or for a few milliseconds, the
// engine is told that input waits.
TEST(IdleHold, AKeyOrTextHoldsTheIdleWorkUntilItsPaintIsAskedFor) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    EXPECT_FALSE(w::follow_up_expected(t0));
    for (RequestKind kind : {RequestKind::Key, RequestKind::TextInput}) {
        w::note_request_for_follow_up(kind_byte(kind), t0);
        // One millisecond before the limit the paint is still expected, and at the limit it is
        // not. Without a limit, an edit whose paint is never asked for would hold back the idle
        // work for good.
        EXPECT_TRUE(w::follow_up_expected(t0 + w::kEditFollowUp - 1ms)) << static_cast<int>(kind);
        EXPECT_FALSE(w::follow_up_expected(t0 + w::kEditFollowUp)) << static_cast<int>(kind);
        // Other requests on the way leave it; the paint ends it.
        w::note_request_for_follow_up(kind_byte(RequestKind::Revision), t0);
        EXPECT_TRUE(w::follow_up_expected(t0)) << static_cast<int>(kind);
        w::note_request_for_follow_up(kind_byte(RequestKind::Tile), t0);
        // The tile request ends the expectation well before its time, since t0 is still within the
        // limit. This also gives the second round of the loop a fresh start.
        EXPECT_FALSE(w::follow_up_expected(t0)) << static_cast<int>(kind);
    }
    // A click or a read starts none.
    w::note_request_for_follow_up(kind_byte(RequestKind::Mouse), t0);
    w::note_request_for_follow_up(kind_byte(RequestKind::DocumentSize), t0);
    EXPECT_FALSE(w::follow_up_expected(t0));
}

TEST(LoadOffice, RefusalsBeforeTheEngineRuns) {
    // A profile URL with a NUL is refused before the library is opened.
    auto nul = vorn_lok::ffi::load_office(VORN_LOK_DIR_DEFAULT, std::string_view("file:///tmp/a\0b", 15));
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().kind, vorn::ErrorKind::InvalidInput);
    EXPECT_EQ(nul.error().message, "the string holds a NUL");

    // The folder is missing, so the failure is the system's error 2, reported as NotFound. The
    // profile address is well formed here, so it cannot be the cause.
    auto missing = vorn_lok::ffi::load_office("/nonexistent/program", "file:///tmp/p");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, vorn::ErrorKind::NotFound);
    EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");

    // A library without either hook: NotFound with the loader's text for the older hook's name.
    fs::path folder = fs::temp_directory_path() / fmt::format("vorn-worker-nohook-{}", ::getpid());
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A real shared library under the name the loader looks for: opening it succeeds, and the
    // failure moves on to the search for the hook. The test depends on zlib being at this path.
    fs::create_symlink("/lib/x86_64-linux-gnu/libz.so.1", folder / "libmergedlo.so");
    auto no_hook = vorn_lok::ffi::load_office(folder.string(), "file:///tmp/p");
    // Removed before the checks, because a failed ASSERT leaves the function and would leave the
    // folder behind.
    fs::remove_all(folder);
    ASSERT_FALSE(no_hook);
    EXPECT_EQ(no_hook.error().kind, vorn::ErrorKind::NotFound);
    EXPECT_NE(no_hook.error().message.find("undefined symbol: libreofficekit_hook"), std::string::npos)
        << no_hook.error().message;
    // The older name is a prefix of the newer one, so the check above would also pass for a
    // message about libreofficekit_hook_2. Only both checks together show that the text is about
    // the older hook.
    EXPECT_EQ(no_hook.error().message.find("libreofficekit_hook_2"), std::string::npos)
        << no_hook.error().message;
}

// ---- the command line, before any engine is loaded ----

struct ProgramRun {
    // The exit code, or -1 when the program was ended by a signal, so a crash cannot be mistaken
    // for one of the expected codes.
    int status;
    std::string err;
};

// Runs the real worker program and returns its exit code and all it wrote to standard error. The
// arguments are taken by value because execv wants pointers to writable characters, and these
// strings provide them.
ProgramRun run_worker_program(std::vector<std::string> args) {
    int err[2];
    if (::pipe(err)) std::abort();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err[1], 2);
        ::close(err[0]);
        std::vector<char*> argv{const_cast<char*>(VORN_LOK_WORKER_PATH)};
        // The pointers refer to the strings in args, which stay in place until execv replaces the
        // process. The list has to end with a null pointer.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(VORN_LOK_WORKER_PATH, argv.data());
        ::_exit(127);
    }
    ::close(err[1]);
    std::string text;
    char buf[4096];
    // Reads to the end of the pipe before waiting for the process. The other way round, a program
    // that fills the pipe would block on its write while this one waits for it to exit. The end is
    // reached because the parent has closed its own copy of the writing end.
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST(CommandLine, MissingArgumentsAndBadFolders) {
    const char* kUsage = "ERROR vorn_lok_worker] usage: vorn-lok-worker <install-path> <profile-dir>";
    // No argument and one argument are both too few. The code 2 is for wrong usage; failures with
    // a complete command line give 1, as the two runs below show.
    for (auto args : {std::vector<std::string>{}, std::vector<std::string>{"/usr/lib/libreoffice/program"}}) {
        ProgramRun r = run_worker_program(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(kUsage), std::string::npos) << r.err;
    }
    ProgramRun no_profile =
        run_worker_program({"/usr/lib/libreoffice/program", "/nonexistent/profile", "--dev"});
    EXPECT_EQ(no_profile.status, 1);
    EXPECT_NE(no_profile.err.find("lok-worker: No such file or directory (os error 2)"), std::string::npos)
        << no_profile.err;

    // An engine folder without the library: the loader's text names the library's path.
    fs::path empty = fs::temp_directory_path() / fmt::format("vorn-worker-nolib-{}", ::getpid());
    fs::create_directories(empty);
    // The empty folder serves as both install path and profile. The profile therefore exists, and
    // the run gets as far as opening the library, which is what fails.
    ProgramRun no_lib = run_worker_program({empty.string(), empty.string()});
    EXPECT_EQ(no_lib.status, 1);
    std::string lib = (empty / "libmergedlo.so").string();
    // The path appears twice because the worker puts it in front of the loader's own text, which
    // begins with the path as well.
    EXPECT_NE(
        no_lib.err.find(fmt::format("lok-worker: dlopen {}: {}: cannot open shared object file", lib, lib)),
        std::string::npos)
        << no_lib.err;
    fs::remove_all(empty);
}

}  // namespace
