// The clipboard before any desktop application exists: a clear failure, and no connection kept.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "vorn-platform/clipboard.hpp"

using namespace vorn_platform::clipboard;

TEST(ClipboardOpen, NeedsADesktopApplication) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto read = clipboard_read();
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message, "the system clipboard opens: no desktop application runs");
    }
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication core(argc, argv);  // not a desktop application either
    auto write = clipboard_write(ClipboardWrite::of_text("x"));
    ASSERT_FALSE(write);
    EXPECT_EQ(write.error().message, "the system clipboard opens: no desktop application runs");
}
