/*
 * Checks what a failed start leaves behind: exit status or signal, stderr text and log file. The
 * code under test ends its own process, so each case starts the test child through run_child, with
 * a mode and environment variables that choose the path, and examines the captured Outcome.
 * VORN_CHILD_LOG makes the child start the logger first, and the DataHome tells the test where to
 * find the log.
 */
#include "vorn-platform/startup.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include "vorn-platform/core_test_support.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform;
using vorn_platform::testing::DataHome;
using vorn_platform::testing::read_file;

namespace {

struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal matches no
    // code.
    bool exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Starts the test child with the arguments and the variables (a none value unsets one) and waits for it.
Outcome run_child(const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::optional<std::string>>>& vars) {
    auto c = vorn_test_support::run_captured([&] {
        for (auto& [name, value] : vars)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        // The program path comes first, as argv[0]. The pointers are taken only once this vector
        // is complete, since growing it could move the strings.
        std::vector<std::string> full{VORN_STARTUP_CHILD};
        full.insert(full.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : full) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        // Reached only when execv fails; 127 then fails the checks for status 1 or a signal.
        return 127;
    });
    return {c.status, c.out, c.err};
}

std::string last_line(const std::string& text) {
    // One final line break is cut off, so "a\nb\n" becomes "a\nb" and yields "b". Without any
    // break left, rfind gives npos, which plus one wraps to 0 and returns the whole text.
    auto body = text.substr(0, text.size() - (text.ends_with('\n') ? 1 : 0));
    return body.substr(body.rfind('\n') + 1);
}

}  // namespace

TEST(FatalReport, SixLinesOnStderrAndStatusOne) {
    DataHome home;
    auto o = run_child({"fatal", "the document engine did not start: no LOK build\nsecond line"},
                       {{"VORN_NO_DIALOG", ""}, {"DISPLAY", ":0"}});
    EXPECT_TRUE(o.exited(1)) << o.status;
    EXPECT_EQ(
        o.err,
        "VornDoc 无法启动。\nVornDoc could not start.\n\nthe document engine did not start: no LOK build\n"
        "second line\n\n日志 / Log: none, logging did not start\n");
    // The child did not start the logger here, and the error that `fatal` logs must not create the
    // file by itself.
    EXPECT_FALSE(fs::exists(home.app() / "vorn.log"));
    EXPECT_EQ(o.out, "");
}

TEST(FatalReport, AfterLoggingStartedNamesTheLogFile) {
    DataHome home;
    auto o = run_child({"fatal", "a launch argument has no place: x"},
                       {{"VORN_NO_DIALOG", "1"}, {"VORN_CHILD_LOG", "1"}});
    EXPECT_TRUE(o.exited(1)) << o.status;
    auto log = home.app() / "vorn.log";
    EXPECT_TRUE(o.err.ends_with("\n\n日志 / Log: " + log.string() + "\n")) << o.err;
    // `fatal` exits without further logging, so its entry has to be the last one.
    std::string last = last_line(read_file(log));
    EXPECT_TRUE(
        last.find(" ERROR vorn_platform::startup] VornDoc cannot start: a launch argument has no place: x") !=
        std::string::npos)
        << last;
}

TEST(FatalReport, WithoutADisplayTheDialogIsSkipped) {
    // No reachable display and no VORN_NO_DIALOG: the dialog cannot be shown, the exit status is still 1.
    DataHome home;
    auto o = run_child({"fatal", "x"}, {{"VORN_NO_DIALOG", std::nullopt},
                                        {"DISPLAY", ":31999"},
                                        {"WAYLAND_DISPLAY", std::nullopt},
                                        {"QT_QPA_PLATFORM", std::nullopt}});
    EXPECT_TRUE(o.exited(1)) << o.status;
    EXPECT_TRUE(o.err.starts_with("VornDoc 无法启动。\n")) << o.err;
    EXPECT_TRUE(o.err.ends_with("日志 / Log: none, logging did not start\n")) << o.err;
    // The platform name alone rules the dialog out here, before the display is looked at. A box
    // that did open would wait for a click that nobody makes.
    auto offscreen =
        run_child({"fatal", "x"}, {{"VORN_NO_DIALOG", std::nullopt}, {"QT_QPA_PLATFORM", "offscreen"}});
    EXPECT_TRUE(offscreen.exited(1)) << offscreen.status;
}

TEST(EarlyPanicHook, APanicBeforeTheFirstFrameIsFatal) {
    DataHome home;
    auto o = run_child({"panic-early"}, {{"VORN_NO_DIALOG", ""}, {"VORN_CHILD_LOG", "1"}});
    EXPECT_TRUE(o.exited(1)) << o.status;
    const std::string message =
        "the app panicked before its first frame: panicked at an uncaught std::runtime_error:\nboom";
    EXPECT_NE(o.err.find("VornDoc could not start.\n\n" + message + "\n\n日志 / Log: "), std::string::npos)
        << o.err;
    auto log = read_file(home.app() / "vorn.log");
    EXPECT_NE(log.find("ERROR vorn_platform::startup] VornDoc cannot start: " + message), std::string::npos)
        << log;
    // Shows that log_panic did not run as well. The message's own "panicked at" does not contain
    // "panic: ", so it cannot cause a match.
    EXPECT_EQ(log.find("panic: "), std::string::npos) << log;
}

TEST(EarlyPanicHook, AfterTheFirstFrameAPanicIsLoggedAndTakesTheOrdinaryPath) {
    DataHome home;
    auto o = run_child({"panic-late"}, {{"VORN_NO_DIALOG", ""}, {"VORN_CHILD_LOG", "1"}});
    // An assertion that stops the test, as WTERMSIG can only be read for a child that a signal
    // ended.
    ASSERT_TRUE(WIFSIGNALED(o.status)) << o.status;
    EXPECT_EQ(WTERMSIG(o.status), SIGABRT);
    auto log = read_file(home.app() / "vorn.log");
    EXPECT_NE(
        log.find("ERROR vorn_platform::logging] panic: panicked at an uncaught std::runtime_error:\nboom"),
        std::string::npos)
        << log;
    // `fatal` must have stayed out of it: early_panic passed the panic on to log_panic, which
    // called the default handler, which aborts.
    EXPECT_EQ(log.find("cannot start"), std::string::npos) << log;
    // The hook before log_panic (the library's default report) still ran.
    EXPECT_NE(o.err.find("terminate called after throwing an instance of 'std::runtime_error'"),
              std::string::npos)
        << o.err;
}

TEST(StartLogging, AFolderThatCannotBeMadeIsTheFailure) {
    DataHome home;
    // A plain file in the place of a parent folder makes the creation below it fail with ENOTDIR,
    // 20 on Linux. start_logging returns that error, and the child hands it to `fatal` before it
    // looks at its mode.
    vorn_platform::testing::write_file(home.suite(), "a file where the suite folder should be");
    auto o = run_child({"fatal"}, {{"VORN_NO_DIALOG", ""}, {"VORN_CHILD_LOG", "1"}});
    EXPECT_TRUE(o.exited(1)) << o.status;
    EXPECT_NE(o.err.find("\n\nlogging did not start: cannot create " + home.app().string() +
                         ": Not a directory (os error 20)\n\n日志 / Log: none, logging did not start\n"),
              std::string::npos)
        << o.err;
}
