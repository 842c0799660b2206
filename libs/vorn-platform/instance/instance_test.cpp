/*
 * Checks the start-up exchange between two copies of an app at three levels. Parsing and framing
 * are tested as plain calls, the holder's half of an exchange runs on a thread at one end of a
 * socket pair, and full starts run as helper processes that share a temporary data folder. In the
 * process tests a helper's first output line is the signal that it has the lock and has written
 * its door file, so the tests wait for that line before they read or replace the file. The
 * expected error texts and kinds tell apart which step ended an exchange.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/child.hpp"
#include "support/files.hpp"
#include "vorn-platform/instance/door.hpp"
#include "vorn-platform/instance/lock.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vorn_platform::instance;
using namespace vorn_platform::instance::door;
using Clock = std::chrono::steady_clock;
using vorn_test_support::Child;
using vorn_test_support::make_temp_dir;
using vorn_test_support::read_file;

namespace {

// Goes char by char and not through text decoding, so a byte such as \xe9 arrives as 0xE9.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// One suite data folder per test, its app folder and the helper started in it.
struct Suite {
    // Declared before app, whose initializer reads it; members are initialized in declaration
    // order.
    fs::path data = make_temp_dir("vorn-instance");
    // The path the helper arrives at from XDG_DATA_HOME. Tests that plant files before the first
    // start have to create this folder themselves.
    fs::path app = data / "VornOffice" / "vorn-doc";
    ~Suite() { fs::remove_all(data); }

    // The files become the helper's command line and so the list it hands over if another copy
    // holds the lock. A mode other than "quitting" or "stuck" gives an ordinary holder.
    // VORN_LOG=info makes the hand-over records show up in err_text().
    std::unique_ptr<Child> start(std::vector<std::string> files = {}, std::string mode = "") {
        std::vector<std::string> args{VORN_INSTANCE_HOLDER};
        args.insert(args.end(), files.begin(), files.end());
        return std::make_unique<Child>(
            args, std::vector<std::string>{"XDG_DATA_HOME=" + data.string(), "VORN_TEST_HOLDER=" + mode,
                                           "VORN_LOG=info"});
    }
    // Call this once a holder has printed its first line; before that the file may not exist yet,
    // and the result is dereferenced even when the expectation fails.
    DoorFile door() {
        auto parsed = parse_door_file(read_file(app / "instance.door"));
        EXPECT_TRUE(parsed);
        return *parsed;
    }
    // Replaces the running holder's announcement with chosen values in the same layout: port,
    // process id, then two lower-case hex digits per token byte, so 0xA0 becomes "a0" and 32 bytes
    // become 64 digits.
    void write_door(std::uint16_t port, std::uint32_t pid, const std::vector<std::uint8_t>& token) {
        std::string line = fmt::format("{} {} ", port, pid);
        for (auto b : token) line += fmt::format("{:02x}", b);
        vorn_test_support::write_file(app / "instance.door", line + "\n");
    }
};

// The line a helper prints after it took the lock. Waiting for it also orders the test: an
// ordinary holder has started its door listener by then, while a stuck one just has the socket
// open.
std::string holding(Child& c) { return "holding " + std::to_string(c.pid()); }

}  // namespace

// Rows marked ok must give the same port, process id and token; the others must give one shared
// error, whichever field is at fault.
TEST(DoorFile, Reading) {
    std::string hex;
    // The largest value is 31 * 7 = 217, or d9, so the pattern fits two digits per byte without
    // wrapping and no two bytes are equal.
    for (int i = 0; i < 32; ++i) hex += fmt::format("{:02x}", i * 7);
    std::vector<std::uint8_t> token;
    for (int i = 0; i < 32; ++i) token.push_back(static_cast<std::uint8_t>(i * 7));
    std::string upper = hex;
    for (auto& c : upper) c = static_cast<char>(std::toupper(c));
    // The failing numbers sit just past their types: 65536 is one more than a 16-bit port holds,
    // 4294967296 one more than a 32-bit process id. Dropping one hex digit leaves 63, an
    // incomplete last byte, while the "zz" row keeps 64 characters and fails on the digits alone.
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {"4242 17 " + hex + "\n", true},
        {"4242 17 " + upper + "\n", true},
        {"  4242\n\n17\t" + hex + " extra fields 1 2\n", true},
        {"4242 17", false},
        {"65536 17 " + hex, false},
        {"4242 4294967296 " + hex, false},
        {"-1 17 " + hex, false},
        {"4242 17 " + hex.substr(1), false},
        {"4242 17 zz" + hex.substr(2), false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since the assertions below are shared by the whole
        // table.
        SCOPED_TRACE(c.text);
        auto parsed = parse_door_file(c.text);
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(parsed->port, 4242);
            EXPECT_EQ(parsed->pid, 17u);
            EXPECT_EQ(parsed->token, token);
        } else {
            EXPECT_EQ(parsed.error().kind, vorn::ErrorKind::InvalidData);
            EXPECT_EQ(parsed.error().message, "an unreadable instance.door");
        }
    }
}

// Covers the three ways a frame fails below the level of the exchange: too long for the reader,
// too long for the writer, and ended inside its header.
TEST(DoorFrames, CutHeaderAndCaps) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    Fd a(sv[0]), b(sv[1]);
    vorn_ipc::FdWriter writer(a.get());
    vorn_ipc::FdReader reader(b.get());
    // An answer over the caller's cap is refused before its payload is read.
    ASSERT_TRUE(write_door_frame(writer, kAcceptedFrame, 0, std::vector<std::uint8_t>(65, 1)));
    // The write above succeeds because the 64 byte cap belongs to this reader; the writer has its
    // own, far higher limit, tested next.
    auto over = read_door_frame(reader, kAnswerCap);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message, "a 65 byte frame is over the 64 byte cap");
    EXPECT_EQ(over.error().kind, vorn::ErrorKind::InvalidData);

    // One byte more than 64 * 1024 * 1024. The writer has to refuse it up front: nobody reads the
    // other end here, so really sending it would fill the socket buffer and block the test.
    std::vector<std::uint8_t> huge(67'108'865);
    auto too_big = write_door_frame(writer, kFileFrame, 0, huge);
    ASSERT_FALSE(too_big);
    // An oversized frame is InvalidInput for the one who sends it and InvalidData for the one who
    // receives it.
    EXPECT_EQ(too_big.error().kind, vorn::ErrorKind::InvalidInput);
    EXPECT_EQ(too_big.error().message, "a 67108865 byte frame is over the 67108864 byte cap");

    // A fresh pair is needed because the refused 65 byte payload is still unread in the first one
    // and would be taken for the next header.
    int sv2[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv2), 0);
    Fd c(sv2[0]), d(sv2[1]);
    // Two bytes are less than a header, so the close that follows falls inside it. That must be an
    // error, unlike a close between frames, which reads as an empty optional.
    ASSERT_EQ(::write(c.get(), "\x05\x00", 2), 2);
    ::close(c.release());
    vorn_ipc::FdReader cut(d.get());
    auto header = read_door_frame(cut, kAnswerCap);
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error().message, "a cut frame header");
    EXPECT_EQ(header.error().kind, vorn::ErrorKind::UnexpectedEof);
}

namespace {

// Both ends of one exchange. The holder thread fills result and sunk, the calling thread fills
// answers, and serve() joins the thread before it returns them.
struct Served {
    vorn::Status result;
    std::vector<std::uint8_t> answers;  // the kinds the caller got back before the close
    // Unset means the sink was not called; an empty list means it was called for a hand-over
    // without files.
    std::optional<std::vector<fs::path>> sunk;
};

// One frame the scripted caller sends; serve() puts 0 in the frame's value field.
struct Sent {
    std::uint8_t kind;
    std::vector<std::uint8_t> payload;
};

// Runs serve_door_caller against a caller that sends the frames, then closes its side for writing unless
// `hold` is set, and reads answers until the holder closes.
Served serve(const std::vector<Sent>& frames, bool sink_answer = true, bool hold = false) {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    Fd caller(sv[0]);
    Served served;
    std::array<std::uint8_t, kTokenSize> token{};
    // The token the holder expects: 0xA0 up to 0xBF. good_token() builds the same bytes, so the
    // two patterns have to change together.
    for (size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(0xA0 + i);
    // The thread owns its end of the pair: Fd closes it when the lambda returns, and that close is
    // what ends the answer loop below. The other captures are references to locals, which stay
    // valid because of the join.
    std::thread holder([&, fd = sv[1]] {
        Fd owned(fd);
        served.result = serve_door_caller(owned.get(), token, [&](std::vector<fs::path> paths) {
            served.sunk = std::move(paths);
            return sink_answer;
        });
    });
    vorn_ipc::FdWriter writer(caller.get());
    for (const auto& f : frames) {
        // A holder that already refused may have closed its end, so a failed write ends the
        // sending but not the test; the answers are still collected.
        if (!write_door_frame(writer, f.kind, 0, f.payload)) break;
    }
    // Closing just the writing half gives the holder an end of stream while its answers can still
    // come back. With hold set the holder sees silence instead and runs into its read time-out.
    if (!hold) ::shutdown(caller.get(), SHUT_WR);
    vorn_ipc::FdReader reader(caller.get());
    for (;;) {
        auto answer = read_door_frame(reader, kAnswerCap);
        // A read error counts as the end too, since a holder that closes with frames still unread
        // may reset the connection instead of ending it cleanly.
        if (!answer || !*answer) break;
        served.answers.push_back((*answer)->kind);
    }
    // Must come before served is returned, because the thread writes to it through a reference.
    holder.join();
    return served;
}

// Repeats the pattern that serve() gives the holder, so a frame with these bytes passes the token
// check.
std::vector<std::uint8_t> good_token() {
    std::vector<std::uint8_t> t;
    for (size_t i = 0; i < kTokenSize; ++i) t.push_back(static_cast<std::uint8_t>(0xA0 + i));
    return t;
}

}  // namespace

// Each row scripts the caller's frames and states both views: the answers the caller reads and the
// result the holder returns.
TEST(ServeDoorCaller, Exchanges) {
    vorn_platform::logging::capture_log::capture("info");
    auto token = good_token();
    // 31 correct bytes here and 33 with a correct start below: a comparison over the shorter or
    // the expected length alone would accept one of them.
    auto short_token = std::vector<std::uint8_t>(token.begin(), token.end() - 1);
    auto long_token = token;
    long_token.push_back(0);
    auto wrong_token = token;
    // Turns the last byte from 0xBF into 0xBE, so a comparison that stops before the end would
    // miss it.
    wrong_token.back() ^= 1;
    // A lone 0xE9 byte is not valid UTF-8. Linux file names may hold such bytes, so the path has
    // to cross the door unchanged.
    const std::string odd_path = "/home/u/r\xe9sum\xe9.odt";
    // The frame lists show two rules. A list that breaks off or holds a foreign frame never
    // reaches the sink, even if a file came before. The holder's end frame is sent when the sink
    // took the files, so in the quitting row the caller gets the acceptance and then a close.
    struct Case {
        const char* name;
        std::vector<Sent> frames;
        bool sink_answer;
        std::vector<std::uint8_t> answers;
        const char* error;  // null: success
        // Not compared in the rows whose error is null.
        vorn::ErrorKind kind;
        int sunk;  // paths given to the sink, -1: not called
    } cases[] = {
        {"two files",
         {{kTokenFrame, token},
          {kFileFrame, bytes("/tmp/a.odt")},
          {kFileFrame, bytes(odd_path)},
          {kEndFrame, {}}},
         true,
         {kAcceptedFrame, kEndFrame},
         nullptr,
         vorn::ErrorKind::Other,
         2},
        {"no files",
         {{kTokenFrame, token}, {kEndFrame, {}}},
         true,
         {kAcceptedFrame, kEndFrame},
         nullptr,
         vorn::ErrorKind::Other,
         0},
        {"short token",
         {{kTokenFrame, short_token}},
         true,
         {kRefusedFrame},
         "a caller without the token",
         vorn::ErrorKind::PermissionDenied,
         -1},
        {"long token",
         {{kTokenFrame, long_token}},
         true,
         {kRefusedFrame},
         "a caller without the token",
         vorn::ErrorKind::PermissionDenied,
         -1},
        {"wrong byte",
         {{kTokenFrame, wrong_token}},
         true,
         {kRefusedFrame},
         "a caller without the token",
         vorn::ErrorKind::PermissionDenied,
         -1},
        {"token in a file frame",
         {{kFileFrame, token}},
         true,
         {kRefusedFrame},
         "a caller without the token",
         vorn::ErrorKind::PermissionDenied,
         -1},
        {"foreign frame",
         {{kTokenFrame, token}, {kFileFrame, bytes("/a")}, {7, {}}},
         true,
         {kAcceptedFrame},
         "frame 7 is not a hand-over's",
         vorn::ErrorKind::InvalidData,
         -1},
        {"path over the cap",
         {{kTokenFrame, token}, {kFileFrame, std::vector<std::uint8_t>(131'073, 'a')}},
         true,
         {kAcceptedFrame},
         "a 131073 byte frame is over the 131072 byte cap",
         vorn::ErrorKind::InvalidData,
         -1},
        {"hung up in the list",
         {{kTokenFrame, token}, {kFileFrame, bytes("/a")}},
         true,
         {kAcceptedFrame},
         "the other copy hung up",
         vorn::ErrorKind::UnexpectedEof,
         -1},
        {"hung up at once", {}, true, {}, "the other copy hung up", vorn::ErrorKind::UnexpectedEof, -1},
        {"app quitting",
         {{kTokenFrame, token}, {kFileFrame, bytes("/a")}, {kEndFrame, {}}},
         false,
         {kAcceptedFrame},
         "the app is quitting and took no files",
         vorn::ErrorKind::Other,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the records of the row before, so that the count of one below belongs to this
        // exchange.
        vorn_platform::logging::capture_log::clear();
        Served s = serve(c.frames, c.sink_answer);
        EXPECT_EQ(s.answers, c.answers);
        if (c.error) {
            ASSERT_FALSE(s.result);
            EXPECT_EQ(s.result.error().message, c.error);
            EXPECT_EQ(s.result.error().kind, c.kind);
        } else {
            EXPECT_TRUE(s.result) << s.result.error().message;
        }
        // Keeps "sink not called" (-1) apart from "called with no files" (0).
        EXPECT_EQ(s.sunk ? static_cast<int>(s.sunk->size()) : -1, c.sunk);
        // The record is expected whenever the sink is called, also when the app then refuses.
        // Exactly one means that serve_door_caller returns its failure without logging it.
        if (c.sunk >= 0) {
            auto records = vorn_platform::logging::capture_log::records();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].message, fmt::format("instance: another copy handed over {} files", c.sunk));
            EXPECT_EQ(records[0].target, "vorn_platform::instance::door");
        }
    }
    // The table compares the number of paths; this second run of the first row checks their order
    // and bytes.
    Served two = serve(cases[0].frames);
    ASSERT_TRUE(two.sunk);
    EXPECT_EQ(*two.sunk, (std::vector<fs::path>{"/tmp/a.odt", odd_path}));
}

TEST(ServeDoorCaller, SilentCallerTimesOut) {
    auto start = Clock::now();
    // No frames and an open writing side: the holder gets neither data nor an end of stream, so
    // its read time-out alone can end the exchange.
    Served s = serve({}, true, /*hold=*/true);
    ASSERT_FALSE(s.result);
    EXPECT_EQ(s.result.error().message, "a caller held the door too long");
    EXPECT_EQ(s.result.error().kind, vorn::ErrorKind::TimedOut);
    // A little under the 5 s limit, to leave room for timer rounding. A shorter run would mean the
    // holder gave up for another reason.
    EXPECT_GE(Clock::now() - start, 4900ms);
}

TEST(OpenDoor, FailureLeavesNoAnnouncement) {
    fs::path dir = make_temp_dir("vorn-instance");
    // A regular file cannot take the place of a folder, so announcing the door fails with EISDIR,
    // error 21 on Linux.
    fs::create_directory(dir / "instance.door");  // a folder where the file belongs
    auto blocked = open_door(dir);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().message, "Is a directory (os error 21)");
    // The file under the temporary name has to be gone after the failure as well.
    EXPECT_FALSE(fs::exists(dir / "instance.door.new"));
    // open_door does not create the app folder; a missing one is reported as NotFound.
    EXPECT_EQ(open_door(dir / "missing").error().kind, vorn::ErrorKind::NotFound);
    fs::remove_all(dir);
}

// Runs inside the test process, with the folder passed in, because the rule concerns two takes by
// one process.
TEST(Instance, OneTakePerProcess) {
    fs::path folder = make_temp_dir("vorn-instance") / "VornOffice" / "vorn-doc";
    auto first = take_instance_lock_in(vorn::AppKind::Doc, folder, {});
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(std::holds_alternative<InstanceLock>(*first));
    EXPECT_TRUE(fs::exists(folder / "instance.lock"));
    EXPECT_EQ(parse_door_file(read_file(folder / "instance.door")).value().pid,
              static_cast<std::uint32_t>(::getpid()));
    auto second = take_instance_lock_in(vorn::AppKind::Doc, folder, {});
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message, "this process took its instance lock twice");
    // The refused second take leaves the first lock in place: another process still sees this one hold it.
    pid_t self = ::getpid();
    // The process id is read before the fork, since getpid in the child would return the child's
    // own. The child leaves through _exit, which skips the destructors and exit handlers it
    // inherited from the test.
    pid_t probe = ::fork();
    if (probe == 0) {
        auto holder = lock_holder(folder / "instance.lock");
        ::_exit(holder && *holder == self ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(probe, &status, 0), probe);
    // Status 1 covers a failed query, a free lock and a lock held by some other process.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the instance lock was dropped";
    // Two levels up from vorn-doc is the temporary folder itself.
    fs::remove_all(folder.parent_path().parent_path());
}

// Follows one holder through two hand-overs, from leftover files at the start to an orderly end.
TEST(Instance, SecondStartHandsOverAndExits) {
    Suite suite;
    fs::create_directories(suite.app);
    // The text is compared again at the end: a start may lock this file but must not rewrite it.
    vorn_test_support::write_file(suite.app / "instance.lock", "left by someone\n");
    // A leftover from an earlier start with a wide mode and another owner's content.
    vorn_test_support::write_file(suite.app / "instance.door.new", "junk");
    // The finished door file must still have mode 0600, so the wide mode of the leftover may not
    // carry over to the file that holds the token.
    fs::permissions(suite.app / "instance.door.new", fs::perms::all);

    auto holder = suite.start();
    ASSERT_EQ(holder->line(), holding(*holder)) << holder->err_text();
    struct stat st {};
    ASSERT_EQ(::stat((suite.app / "instance.door").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string door_text = read_file(suite.app / "instance.door");
    // One newline, and it is the last character: the announcement is a single complete line.
    EXPECT_EQ(std::count(door_text.begin(), door_text.end(), '\n'), 1);
    EXPECT_EQ(door_text.back(), '\n');
    EXPECT_EQ(suite.door().pid, static_cast<std::uint32_t>(holder->pid()));
    EXPECT_EQ(suite.door().token.size(), kTokenSize);

    // The space in the second path shows that paths travel in frames of their own and are not
    // split like the fields of the door file.
    auto second = suite.start({"/docs/a.odt", "/docs/b b.docx"});
    EXPECT_EQ(second->wait(), 0) << second->err_text();
    EXPECT_EQ(second->out_text(), "");
    EXPECT_EQ(second->err_text(), "");  // it never started logging
    EXPECT_EQ(holder->line(), "opened /docs/a.odt");
    EXPECT_EQ(holder->line(), "opened /docs/b b.docx");
    EXPECT_EQ(holder->line(), "list 2");

    auto third = suite.start();
    EXPECT_EQ(third->wait(), 0) << third->err_text();
    // A start without files still makes a hand-over, so the running app learns of it through an
    // empty list.
    EXPECT_EQ(holder->line(), "list 0");
    EXPECT_NE(holder->err_text().find("instance: another copy handed over 2 files"), std::string::npos);
    EXPECT_NE(holder->err_text().find("instance: another copy handed over 0 files"), std::string::npos);
    // No descriptor of the holder leaks into programs it starts.
    EXPECT_EQ(holder->out_text().find("leak"), std::string::npos) << holder->out_text();
    EXPECT_EQ(read_file(suite.app / "instance.lock"), "left by someone\n");
    // The helper runs until its standard input ends, so this is its signal to exit with 0.
    holder->close_input();
    EXPECT_EQ(holder->wait(), 0);
}

TEST(Instance, CrashedHolderIsTakenOver) {
    Suite suite;
    auto first = suite.start();
    ASSERT_EQ(first->line(), holding(*first)) << first->err_text();
    DoorFile stale = suite.door();
    // Ends the helper without its normal exit path, so nothing gets a chance to tidy up the
    // folder.
    first->kill_hard();
    // The door file and the lock file stay behind; the lock itself died with the process.
    ASSERT_TRUE(fs::exists(suite.app / "instance.door"));
    // value() separates the outcomes: the query has to succeed, and its answer has to be that
    // nobody holds the lock.
    EXPECT_EQ(lock_holder(suite.app / "instance.lock").value(), std::nullopt);

    auto next = suite.start();
    ASSERT_EQ(next->line(), holding(*next)) << next->err_text();
    DoorFile fresh = suite.door();
    EXPECT_EQ(fresh.pid, static_cast<std::uint32_t>(next->pid()));
    // A new start makes a new token, so a caller that still has the old announcement cannot pass
    // the new holder's check.
    EXPECT_NE(fresh.token, stale.token);
    EXPECT_EQ(lock_holder(suite.app / "instance.lock").value(), next->pid());

    auto caller = suite.start({"/x.odt"});
    EXPECT_EQ(caller->wait(), 0) << caller->err_text();
    EXPECT_EQ(next->line(), "opened /x.odt");
}

TEST(Instance, WrongTokenIsRefused) {
    Suite suite;
    auto holder = suite.start();
    ASSERT_EQ(holder->line(), holding(*holder)) << holder->err_text();
    DoorFile real = suite.door();
    // Port and process id stay true, so hand_over gets past its check of the lock holder and the
    // refusal comes from the holder's token comparison.
    suite.write_door(real.port, real.pid, std::vector<std::uint8_t>(kTokenSize, 0));
    // A refused token counts as not accepted, so the attempt is repeated until the 300 ms are over
    // and the last refusal is returned.
    auto handed = hand_over(suite.app, {"/x.odt"}, 300ms);
    ASSERT_FALSE(handed);
    EXPECT_EQ(handed.error().message, "it refused the door's token");
    EXPECT_EQ(handed.error().kind, vorn::ErrorKind::PermissionDenied);
    EXPECT_NE(holder->err_text().find("instance: a hand-over failed: a caller without the token"),
              std::string::npos);
    EXPECT_EQ(holder->out_text().find("opened"), std::string::npos);
}

TEST(Instance, ForeignListenerIsNeverSpokenTo) {
    Suite suite;
    // Plays an unrelated program on loopback. Its port is left at 0 for the system to choose and
    // read back with getsockname.
    Fd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener.get(), 8), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    const std::uint16_t foreign_port = ntohs(addr.sin_port);
    // Nothing here accepts connections, so one made earlier would still wait in the backlog and
    // make the socket readable. Polling with a zero time-out can therefore be done after the
    // hand-over has returned.
    auto nobody_connected = [&] {
        pollfd p{listener.get(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    };

    auto holder = suite.start();
    ASSERT_EQ(holder->line(), holding(*holder)) << holder->err_text();
    DoorFile real = suite.door();
    // The file names another process, which listens on its port: the caller keeps away.
    suite.write_door(foreign_port, static_cast<std::uint32_t>(::getpid()), real.token);
    // The file holds the real token, and still neither it nor the path may go out: the process
    // named in the file is not the lock's holder.
    auto handed = hand_over(suite.app, {"/secret.odt"}, 300ms);
    ASSERT_FALSE(handed);
    EXPECT_EQ(handed.error().message,
              fmt::format("instance.door names process {} but process {} holds instance.lock", ::getpid(),
                          holder->pid()));
    EXPECT_TRUE(nobody_connected());

    // A stale file of a holder that is gone, whose port another program took: nobody holds the lock.
    suite.write_door(foreign_port, real.pid, real.token);
    holder->kill_hard();
    // This time the named process is the one that wrote the announcement, but its lock ended with
    // it, so the process id in the file proves nothing.
    handed = hand_over(suite.app, {"/secret.odt"}, 300ms);
    ASSERT_FALSE(handed);
    EXPECT_EQ(handed.error().message,
              fmt::format("instance.door names process {} and nobody holds instance.lock", real.pid));
    EXPECT_TRUE(nobody_connected());
}

// The sink's false makes the holder close without an end frame. The second start reads that as a
// hang-up after its token was accepted, so it does not retry and exits with 1.
TEST(Instance, QuittingHolderTakesNothing) {
    Suite suite;
    auto holder = suite.start({}, "quitting");
    ASSERT_EQ(holder->line(), holding(*holder)) << holder->err_text();
    auto second = suite.start({"/a.odt"});
    EXPECT_EQ(second->wait(), 1);
    EXPECT_EQ(second->err_text(),
              fmt::format("VornDoc is already running (process {}) and did not take the files: "
                          "the other copy hung up\n",
                          holder->pid()));
    // The two sides report the same event differently: the caller sees a closed connection, and
    // the reason is in the holder's log.
    EXPECT_NE(holder->err_text().find("instance: a hand-over failed: the app is quitting and took no files"),
              std::string::npos);
}

TEST(Instance, NoDoorAnsweringFailsAtTheLimit) {
    Suite suite;
    auto holder = suite.start();
    ASSERT_EQ(holder->line(), holding(*holder)) << holder->err_text();
    // The door file names a port where nothing listens (the holder's door is not in place).
    Fd closed(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bound but not listening: the port stays reserved, so no other program can take it during the
    // test, and connecting to it is refused.
    ASSERT_EQ(::bind(closed.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(closed.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    // The process id is the true holder's, so the lock check passes and the connection is really
    // tried. The token is read from the old file before write_door replaces it.
    suite.write_door(ntohs(addr.sin_port), static_cast<std::uint32_t>(holder->pid()), suite.door().token);
    auto start = Clock::now();
    auto handed = hand_over(suite.app, {}, 300ms);
    ASSERT_FALSE(handed);
    EXPECT_EQ(handed.error().message, "Connection refused (os error 111)");
    // A refused connection comes back at once, so taking the full 300 ms shows that hand_over kept
    // retrying.
    EXPECT_GE(Clock::now() - start, 300ms);
}

TEST(Instance, StuckHolderTimesOut) {
    Suite suite;
    auto holder = suite.start({}, "stuck");
    ASSERT_EQ(holder->line(), holding(*holder)) << holder->err_text();
    // The system accepts the connection but no answer comes: the attempt ends with its 5 s read time-out,
    // and the limit having passed by then, that time-out is the answer.
    auto start = Clock::now();
    auto handed = hand_over(suite.app, {"/a.odt"}, 300ms);
    ASSERT_FALSE(handed);
    EXPECT_EQ(handed.error().kind, vorn::ErrorKind::TimedOut);
    // The caller passes on the system's text for a timed-out read (EAGAIN, 11 on Linux), while the
    // holder's side words its own time-out.
    EXPECT_EQ(handed.error().message, "Resource temporarily unavailable (os error 11)");
    // The limit decides whether another attempt starts; it does not cut short one that is already
    // waiting for an answer.
    EXPECT_GE(Clock::now() - start, 4900ms);
}

TEST(Instance, RacingStartsLeaveOneHolder) {
    Suite suite;
    // Neither start is waited for before the next, so either may win the lock, and the loser may
    // look for the door before the winner has announced it. The retries in hand_over bridge that
    // gap.
    auto a = suite.start();
    auto b = suite.start();
    // Exactly one holds; the other handed its (empty) list to it and ended.
    auto a_line = a->line(3s);
    auto b_line = b->line(3s);
    // The winner prints its holding line and the loser prints nothing, so exactly one of the two
    // reads may return a line.
    ASSERT_NE(a_line.has_value(), b_line.has_value()) << a->err_text() << b->err_text();
    Child& holder = a_line ? *a : *b;
    Child& other = a_line ? *b : *a;
    EXPECT_EQ(a_line ? *a_line : *b_line, holding(holder));
    EXPECT_EQ(other.wait(), 0) << other.err_text();
    // Shows that the loser's exit status of 0 came from a completed hand-over that reached the
    // winner's app.
    EXPECT_EQ(holder.line(), "list 0");
}
