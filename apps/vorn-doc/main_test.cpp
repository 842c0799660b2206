// The program as a user starts it, on a private X server: the smoke start, a second copy handing its file
// over, quitting from the app menu (driven with xdotool), and the start-up failures that end in the fatal
// report with status 1.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child.hpp"
#include "support/files.hpp"
#include "support/wait.hpp"
#include "support/window_input.hpp"
#include "support/xvfb.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using vorn_test_support::read_file;
using vorn_test_support::screenshot_dir;
using vorn_test_support::TempDir;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    bool exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

using Vars = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs vorn-doc to its end in `cwd` with its data under `data` and the extra variables (none unsets one);
// `remove_cwd` removes the working folder after entering it.
Outcome run_doc(const fs::path& data, const fs::path& cwd, const std::vector<std::string>& args,
                const Vars& vars = {}, bool remove_cwd = false) {
    auto c = vorn_test_support::run_captured([&] {
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("VORN_NO_DIALOG", "1", 1);
        for (const auto& [name, value] : vars)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        if (::chdir(cwd.c_str()) != 0 || (remove_cwd && ::rmdir(cwd.c_str()) != 0)) return 120;
        std::vector<std::string> full{VORN_DOC_PROGRAM};
        full.insert(full.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : full) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        return 121;
    });
    return Outcome{c.status, std::move(c.out), std::move(c.err)};
}

// A copy that keeps running (VORN_SMOKE=hold) with its data under `data`.
std::unique_ptr<vorn_test_support::Child> start_held(const fs::path& data,
                                                     std::vector<std::string> env = {}) {
    env.insert(env.begin(), {"XDG_DATA_HOME=" + data.string(), "VORN_NO_DIALOG=1", "VORN_SMOKE=hold"});
    return std::make_unique<vorn_test_support::Child>(std::vector<std::string>{VORN_DOC_PROGRAM}, env);
}

fs::path log_of(const fs::path& data) { return data / "VornOffice" / "vorn-doc" / "vorn.log"; }

bool waited(const std::function<bool()>& done, std::chrono::milliseconds deadline = 15s) {
    return vorn_test_support::wait_for(done, deadline);
}

bool logs(const fs::path& data, const std::string& line) {
    return read_file(log_of(data)).find(line) != std::string::npos;
}

TEST(VornDocProgram, ASmokeStartDrawsItsFirstFrameSaysReadyAndExitsZero) {
    TempDir dir;
    auto o = run_doc(dir.path(), dir.path(), {}, {{"VORN_SMOKE", "1"}});
    EXPECT_TRUE(o.exited(0)) << o.status << "\n" << o.err;
    EXPECT_EQ(o.out, "ready VornDoc\n");
    auto log = read_file(log_of(dir.path()));
    EXPECT_NE(log.find("VornDoc 0.1.8 started\n"), std::string::npos) << log;
    EXPECT_NE(log.find("VornDoc window open\n"), std::string::npos) << log;
}

TEST(VornDocProgram, TheStallWatchdogReportsAHeldUiThreadOnceWithHowLongItWasHeld) {
    TempDir dir;
    auto first = start_held(dir.path(), {"VORN_STALLS=1"});
    ASSERT_TRUE(waited([&] { return logs(dir.path(), "VornDoc window open\n"); })) << first->err_text();
    // The whole process stands still for half a second, its UI thread with it.
    const auto stopped = std::chrono::steady_clock::now();
    ::kill(first->pid(), SIGSTOP);
    std::this_thread::sleep_for(500ms);
    ::kill(first->pid(), SIGCONT);
    const std::string line = "WARN vorn_ui::run] ui: the main thread was busy ";
    ASSERT_TRUE(waited([&] { return logs(dir.path(), line); })) << read_file(log_of(dir.path()));
    const auto seen =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
    const std::string log = read_file(log_of(dir.path()));
    const auto at = log.find(line);
    const int ms = std::stoi(log.substr(at + line.size()));
    // The held time, not the time since some earlier moment: at least the stop, at most what this test saw
    // pass from the stop to the line (and the watchdog's own check interval before it).
    EXPECT_GE(ms, 400);
    EXPECT_LE(ms, seen.count() + 1000);
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;  // one line for one stall
    first->kill_hard();
}

TEST(VornDocProgram, ASecondCopyHandsItsFileButNotQtsOptionsOverAndExitsZeroWithoutWritingTheLog) {
    TempDir dir;
    auto first = start_held(dir.path());
    ASSERT_TRUE(waited([&] { return logs(dir.path(), "VornDoc window open\n"); })) << first->err_text();
    const std::string before = read_file(log_of(dir.path()));
    vorn_test_support::write_file(dir.path() / "letter.fodt", "");

    // Qt's own options are Qt's, not files to open.
    auto second = run_doc(dir.path(), dir.path(), {"-platform", "xcb", "letter.fodt", "-style=fusion"});
    EXPECT_TRUE(second.exited(0)) << second.status << "\n" << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_TRUE(waited([&] { return logs(dir.path(), "instance: another copy handed over 1 files\n"); }))
        << read_file(log_of(dir.path()));
    // Every line after the first copy's own start is the first copy's.
    const std::string after = read_file(log_of(dir.path()));
    EXPECT_EQ(after.find("VornDoc 0.1.8 started", before.size()), std::string::npos) << after;
    first->kill_hard();
}

TEST(VornDocProgram, QuitFromTheAppMenuEndsWithStatusZeroAndWritesNoPlaceItDoesNotOwe) {
    struct Case {
        std::vector<std::string> env;
        std::string quit_label;
        std::string shot;
        std::string untitled;
    };
    const Case cases[] = {
        {{"VORN_LOCALE=en-US", "VORN_APPEARANCE=light"},
         "Quit VornDoc",
         "vorn-doc-x11-en-US-light.png",
         "Untitled 1"},
        {{"VORN_LOCALE=zh-CN", "VORN_APPEARANCE=dark"},
         "退出 VornDoc",
         "vorn-doc-x11-zh-CN-dark.png",
         "未命名 1"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto first = start_held(dir.path(), c.env);
        ASSERT_TRUE(waited([&] { return logs(dir.path(), "VornDoc window open\n"); })) << first->err_text();
        // The start settles with its new blank document; a quit before that waits for the engine's start.
        ASSERT_TRUE(waited([&] { return logs(dir.path(), "opened " + c.untitled + " as tab 0"); }, 120s))
            << first->err_text();
        const fs::path shot = screenshot_dir() / c.shot;
        EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
        // The app menu's title, then its last row; a row click that came before the menu opened is tried
        // again.
        int status = -1;
        for (int attempt = 0; attempt < 3 && status < 0; ++attempt) {
            ASSERT_EQ(vorn_test_support::xdotool("mousemove " + vorn_test_support::at(42, 59) +
                                                 " click 1 mousemove " + vorn_test_support::at(80, 130) +
                                                 " click 1"),
                      0);
            status = first->wait(3s);
        }
        EXPECT_EQ(status, 0) << first->err_text();
        auto log = read_file(log_of(dir.path()));
        EXPECT_NE(log.find("menu: " + c.quit_label + "\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("cannot start"), std::string::npos) << log;
        // The window was never moved or resized, so it owes no place.
        EXPECT_EQ(read_file(dir.path() / "VornOffice" / "vorn-doc" / "settings.json").find("\"window\""),
                  std::string::npos);
    }
}

TEST(VornDocProgram, AFailedStartIsReportedWithStatusOne) {
    TempDir dir;
    struct Case {
        std::string name;
        std::vector<std::string> args;
        bool remove_cwd;  // a working folder that is gone gives a relative argument no place
        std::string message;
    };
    const Case cases[] = {
        {"gone-cwd",
         {"rel.fodt"},
         true,
         "a launch argument has no place: No such file or directory (os error 2)"},
        {"empty",
         {"a.fodt", ""},
         false,
         "a launch argument has no place: cannot make an empty path absolute"},
    };
    for (const auto& c : cases) {
        fs::path data = dir.path() / c.name;
        fs::path cwd = dir.path() / (c.name + "-cwd");
        fs::create_directories(data);
        fs::create_directories(cwd);
        auto o = run_doc(data, cwd, c.args, {}, c.remove_cwd);
        EXPECT_TRUE(o.exited(1)) << c.name << " " << o.status << "\n" << o.err;
        EXPECT_NE(o.err.find("VornDoc could not start.\n\n" + c.message + "\n"), std::string::npos)
            << c.name << "\n"
            << o.err;
        EXPECT_NE(o.err.find("日志 / Log: none, logging did not start"), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(log_of(data)));
    }
}

}  // namespace
