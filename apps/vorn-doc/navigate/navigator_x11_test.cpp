// The navigator in the running program on a private X server: a document's headings fill the pane as the
// window opens it, a click on a heading moves the cursor there and Ctrl+[ back to where it was, which the
// letters typed at each place show in the saved file; in light and dark.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vorn-doc/navigate/guide_document.hpp"
#include "vorn-doc/tests/running_window.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace vorn_doc::testing;
using vorn_doc::navigate::testing::kGuideDocument;
using vorn_test_support::read_file;

class NavigatorInTheProgram : public RunningWindow {
  protected:
    void jump_and_back(const std::string& locale, const std::string& appearance) {
        const fs::path source = dir_.path() / "guide.fodt";
        vorn_test_support::write_file(source, kGuideDocument);
        const fs::path file = convert(source, "guide.odt");
        start_with(file, {"VORN_LOCALE=" + locale, "VORN_APPEARANCE=" + appearance});
        ASSERT_TRUE(wait_for([&] { return logs("doc: 4 headings, 2 bookmarks, 0 not laid out"); }, 120s))
            << read_file(log_path());
        shot("navigator-x11-" + locale + "-" + appearance + ".png");

        // The outline's rows in the pane on the left: "Chapter two", then "Detail" on the second page. The
        // way back from the second is the first's place, whether or not the view has applied it by then.
        ASSERT_EQ(xdotool("mousemove " + at(86, 267) + " click 1"), 0);
        ASSERT_TRUE(wait_for([&] { return logs("doc-nav-outline: 3"); })) << read_file(log_path());
        ASSERT_EQ(xdotool("mousemove " + at(86, 244) + " click 1"), 0);
        ASSERT_TRUE(wait_for([&] { return logs("doc-nav-outline: 2"); })) << read_file(log_path());
        ASSERT_EQ(xdotool("type --delay 30 A"), 0);
        ASSERT_EQ(xdotool("key --delay 80 ctrl+bracketleft"), 0);
        ASSERT_TRUE(wait_for([&] { return logs("doc: back to tab"); })) << read_file(log_path());
        ASSERT_EQ(xdotool("type --delay 30 B"), 0);
        ASSERT_EQ(xdotool("key --delay 80 ctrl+s"), 0);
        ASSERT_TRUE(wait_for([&] { return logs("office: saved " + file.string()); }, 120s))
            << read_file(log_path());
        program_->kill_hard();
        program_.reset();
        const std::string text = read_back(file, "txt");
        EXPECT_NE(text.find("ADetail"), std::string::npos) << text;
        EXPECT_NE(text.find("BChapter two"), std::string::npos) << text;
    }
};

TEST_F(NavigatorInTheProgram, AClickedHeadingTakesTheCursorThereAndBackReturnsItInLight) {
    jump_and_back("en-US", "light");
}

TEST_F(NavigatorInTheProgram, AClickedHeadingTakesTheCursorThereAndBackReturnsItInChineseAndDark) {
    jump_and_back("zh-CN", "dark");
}

}  // namespace
