// The handles' clipboard over the system clipboard of a running desktop application (offscreen here, where
// the clipboard lives in the process).
#include "vorn-lok/client/doc_clipboard.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "vorn-platform/clipboard.hpp"
#include "vorn-qt/testing/gui_test.hpp"

using namespace vorn_lok::client;

TEST(SystemClipboard, WritesAndReadsEachFlavour) {
    // The program's one application, which the view's tests share.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt chooses its platform plugin when the application object is built, so the variable must be
    // set before this call.
    vorn_qt::testing::ensure_app();
    SystemClipboard clipboard;

    ASSERT_TRUE(clipboard.write({ClipboardWrite::Kind::Html, "plain", "<b>rich</b>", ""}));
    auto html = clipboard.read();
    ASSERT_TRUE(html) << html.error().message;
    EXPECT_EQ(html->kind, ClipboardContent::Kind::Html);
    EXPECT_EQ(html->text, "plain");
    // Searched for instead of compared whole, so markup put around the fragment does not fail the
    // test.
    EXPECT_NE(html->html.find("<b>rich</b>"), std::string::npos) << html->html;

    ASSERT_TRUE(clipboard.write({ClipboardWrite::Kind::Text, "only text", "", ""}));
    // Comparing the whole value also shows that the HTML of the write before is gone.
    EXPECT_EQ(clipboard.read(), (ClipboardContent{ClipboardContent::Kind::Text, "", "only text", ""}));

    // One pixel by one, with its four bytes, is encoded first because a Png write takes file
    // bytes, not raw pixels.
    auto png = vorn_platform::clipboard::encode_clipboard_image({1, 1, std::string("\x10\x20\x30\xff", 4)});
    ASSERT_TRUE(png) << png.error().message;
    ASSERT_TRUE(clipboard.write({ClipboardWrite::Kind::Png, "", "", *png}));
    auto image = clipboard.read();
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->kind, ClipboardContent::Kind::Image);
    EXPECT_TRUE(image->png.starts_with("\x89PNG"));

    // Bytes that are no image must fail in the write itself, not in a later read.
    auto bad = clipboard.write({ClipboardWrite::Kind::Png, "", "", "no image"});
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().message.starts_with("the copied png decodes")) << bad.error().message;
}
