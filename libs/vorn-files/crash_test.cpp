/*
 * Exercises the session lock with real files in a temporary folder and real processes: writing and
 * removing it, asking whether a process lives, and judging the lock's text. Log capture is set up
 * before each test and cleared again before the calls whose lines are checked, so a line from an
 * earlier case cannot satisfy a later one.
 */
#include "vorn-files/crash.hpp"

#include <gtest/gtest.h>

#include "vorn-files/files_test_support.hpp"

namespace fs = std::filesystem;
using namespace vorn_files::crash;
using namespace vorn_files::testing;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

constexpr std::string_view kCrashTarget = "vorn_files::crash";

struct SessionLock : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        // The lowest level, so that info records are captured along with warnings.
        capture_log::capture("trace");
        capture_log::clear();
    }
};

// The id of a process that has ended and been reaped.
pid_t gone_pid() {
    pid_t pid = ::fork();
    // _exit skips the exit handlers and the flushing of buffers that the child inherited from the
    // test.
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    // Before the wait the ended child is a zombie, which kill still finds; only after it is the id
    // free.
    return pid;
}

TEST_F(SessionLock, WrittenIntoMissingFoldersAndRemovedOnce) {
    // Several missing levels, so the parents must be created too.
    fs::path app = dir / "a" / "b" / "vorn-doc";
    auto path = write_session_lock(app, 41234);
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(*path, app / "session.lock");
    EXPECT_EQ(read_file(*path), "open 41234");
    // The mode is given to the temporary file and stays with it through the rename.
    EXPECT_EQ(mode_of(*path), 0600u);
    // A second write replaces the first lock and does not add to it.
    ASSERT_TRUE(write_session_lock(app, 7));
    EXPECT_EQ(read_file(*path), "open 7");
    ASSERT_TRUE(remove_session_lock(*path));
    EXPECT_FALSE(fs::exists(*path));
    // The second removal meets ENOENT, which counts as done.
    EXPECT_TRUE(remove_session_lock(*path));

    // A folder in the lock's place: the write fails and leaves it, and no temporary file stays.
    fs::create_directories(app / "session.lock" / "x");
    EXPECT_FALSE(write_session_lock(app, 8));
    EXPECT_TRUE(fs::is_directory(app / "session.lock"));
    // unlink refuses a folder with an error other than ENOENT, so this failure is reported.
    EXPECT_FALSE(remove_session_lock(app / "session.lock"));
    for (const auto& e : fs::directory_iterator(app))
        EXPECT_FALSE(e.path().filename().string().starts_with(".tmp"));
}

TEST_F(SessionLock, ProcessLiveness) {
    EXPECT_TRUE(process_alive(::getpid()));
    // For kill, id 0 means the caller's own process group, which holds at least the test itself.
    EXPECT_TRUE(process_alive(0));
    EXPECT_FALSE(process_alive(-1));
    EXPECT_TRUE(process_alive(1));
    EXPECT_FALSE(process_alive(gone_pid()));
    // A process of another user still counts as alive.
    int status = run_in_child([] {
        // Runs in a child because the test could not take its user ids back. Exit code 2 means the
        // ids could not be changed, 1 that process 1 was reported as gone.
        if (::setresuid(65534, 65534, 65534) != 0) return 2;
        return process_alive(1) ? 0 : 1;
    });
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SessionLock, TheCrashCheck) {
    struct Case {
        std::optional<std::string> text;
        LastRun last;
        // Whether the warning is expected; it tells a well-formed "open" lock from unclear text,
        // as both give Crashed.
        bool unreadable;
    };
    const std::string self = std::to_string(::getpid());
    // The ids around the 32-bit limit differ: 4294967295 parses but is too large for the liveness
    // test, while 4294967296 does not parse. In "open ++5" only the first plus is taken off, and
    // the second is no digit.
    const Case cases[] = {
        {std::nullopt, LastRun::Clean, false},
        {"open " + std::to_string(gone_pid()), LastRun::Crashed, false},
        {"open 999999999", LastRun::Crashed, false},
        // The instance lock says the writer has ended: a live process under its id reused the id.
        {"open " + self, LastRun::Crashed, false},
        {"open 1\n", LastRun::Crashed, false},
        {"discarded", LastRun::Discarded, false},
        {"open", LastRun::Crashed, true},
        {"closed 12", LastRun::Crashed, true},
        {"open 12x", LastRun::Crashed, true},
        {"open 4294967296", LastRun::Crashed, true},
        {"open 4294967295", LastRun::Crashed, false},
        {"", LastRun::Crashed, true},
        {" \t\n", LastRun::Crashed, true},
        {"open x1", LastRun::Crashed, true},
        {"open -5", LastRun::Crashed, true},
        {"open +", LastRun::Crashed, true},
        {"open ++5", LastRun::Crashed, true},
        {"OPEN 5", LastRun::Crashed, true},
        // Only the first two words count, split at any Unicode white space.
        {"  open\t+123 more", LastRun::Crashed, false},
        {"open\u3000" + std::to_string(gone_pid()) + "\u00a0later", LastRun::Crashed, false},
        {"open\u00a0", LastRun::Crashed, true},
        {"\u2003discarded by the user", LastRun::Discarded, false},
        {"discarded7", LastRun::Crashed, true},
    };
    for (const auto& c : cases) {
        capture_log::clear();
        fs::path lock = dir / "session.lock";
        // Removed first, so the case without text finds no file instead of the previous case's.
        fs::remove(lock);
        if (c.text) write_file(lock, *c.text);
        auto last = crash_check(dir.path());
        ASSERT_TRUE(last) << last.error().message;
        EXPECT_EQ(*last, c.last) << c.text.value_or("(none)");
        EXPECT_EQ(logged(kCrashTarget, "recovery: the session lock is unreadable; treated as a crash"),
                  c.unreadable)
            << c.text.value_or("(none)");
    }
    // The table already checks the result for a live id; this run checks the info line that goes
    // with it.
    write_file(dir / "session.lock", "open " + self);
    capture_log::clear();
    (void)crash_check(dir.path());
    EXPECT_TRUE(
        logged(kCrashTarget, "recovery: process " + self + " of the session lock is another program now"));

    // Text that is not UTF-8 is an error, not a judgement.
    for (std::string bad :
         {std::string("open \xff"), std::string("open 1\xc0\x80"), std::string("\xed\xa0\x80")}) {
        // FF begins no sequence, C0 80 is an overlong zero and ED A0 80 is the surrogate D800.
        write_file(dir / "session.lock", bad);
        auto refused = crash_check(dir.path());
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, vorn::ErrorKind::InvalidData);
        EXPECT_EQ(refused.error().message, "stream did not contain valid UTF-8");
    }

    // A folder under the lock's name exists but cannot be read as a file, so the check must fail
    // and not report a clean end.
    fs::remove(dir / "session.lock");
    fs::create_directories(dir / "session.lock");
    auto unreadable = crash_check(dir.path());
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().os_code, EISDIR);
}

}  // namespace
