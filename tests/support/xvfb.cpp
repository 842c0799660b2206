#include "support/xvfb.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

extern char** environ;

namespace vorn_test_support {

namespace {

// The display numbers a program tries: from a point of its own in 100..899 on, rather than from 0, which is
// where every server left to choose starts. A server that is going away as the next one takes its number
// can delete the newcomer's socket on its way out, and the newcomer's programs then find no display.
constexpr int kFirstDisplay = 100, kDisplays = 800, kAttempts = 32;

}  // namespace

Xvfb::Xvfb(const std::string& screen) {
    const int start = static_cast<int>(::getpid() % kDisplays);
    for (int attempt = 0; attempt < kAttempts && display_.empty(); ++attempt)
        start_on(":" + std::to_string(kFirstDisplay + (start + attempt) % kDisplays), screen);
}

void Xvfb::start_on(const std::string& display, const std::string& screen) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    // -noreset: by default the server resets when its last client leaves, and a program connecting
    // meanwhile (the window started just after a helper program closed) is refused or dropped.
    const char* argv[] = {"Xvfb",      display.c_str(), "-displayfd", "3",
                          "-nolisten", "tcp",           "-noreset",   "-screen",
                          "0",         screen.c_str(),  nullptr};
    int rc = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        pid_ = -1;
        return;
    }
    // The server writes its number once it takes connections; a display in use ends it without a word.
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return;
    }
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

int run_tests_on_private_x(int argc, char** argv, const std::string& screen) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    Xvfb server(screen);
    if (server.display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("VORN_LOK_WORKER");
    ::unsetenv("VORN_SMOKE");
    return RUN_ALL_TESTS();
}

std::filesystem::path screenshot_dir() {
    const char* build = std::getenv("VORN_BUILD_DIR");
    std::filesystem::path dir = build ? std::filesystem::path(build) / "screenshots"
                                      : std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace vorn_test_support
