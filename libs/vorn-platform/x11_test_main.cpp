// The main of the x11 tests: every test on a real X server, the one in DISPLAY or else a private Xvfb,
// with a desktop application on it (listing the tests starts neither).
#include <gtest/gtest.h>
#include <QGuiApplication>

#include <cstdlib>
#include <optional>

#include "support/xvfb.hpp"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    std::optional<vorn_test_support::Xvfb> server;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) server.emplace();
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result;
    {
        QGuiApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
