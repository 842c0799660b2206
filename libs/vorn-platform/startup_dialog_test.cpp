// The fatal report's dialog on a real X server: the test child reports the dialog on stdout and closes it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "vorn-platform/core_test_support.hpp"

using vorn_platform::testing::DataHome;

namespace {

using Outcome = vorn_test_support::Captured;

// On the X server that DISPLAY names (the program's main sees to one).
Outcome run_child(const std::string& mode) {
    return vorn_test_support::run_captured([&] {
        ::unsetenv("VORN_NO_DIALOG");
        ::unsetenv("QT_QPA_PLATFORM");
        ::unsetenv("WAYLAND_DISPLAY");
        std::string child = VORN_STARTUP_CHILD, message = "the main window did not open\n<b>its</b> cause";
        ::execl(child.c_str(), child.c_str(), mode.c_str(), message.c_str(), nullptr);
        return 127;
    });
}

}  // namespace

TEST(FatalDialog, ShowsTheReportWithOneOkButton) {
    DataHome home;
    const std::string report =
        "VornDoc 无法启动。\nVornDoc could not start.\n\nthe main window did not open\n<b>its</b> cause\n\n"
        "日志 / Log: none, logging did not start";
    // Without an application, from the UI thread of a running one, and from another thread while it runs.
    for (const char* mode : {"dialog-no-app", "dialog-ui-thread", "dialog-other-thread"}) {
        auto o = run_child(mode);
        EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 1) << mode << " " << o.status << "\n"
                                                                       << o.err;
        EXPECT_EQ(o.out, "dialog icon=3 buttons=1 title=VornDoc format=0\n" + report + "\n--\n") << mode;
        EXPECT_NE(o.err.find(report + "\n"), std::string::npos) << mode;
    }
}
