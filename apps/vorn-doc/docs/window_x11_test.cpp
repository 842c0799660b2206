// The word processor's window as a user starts and drives it, on a private X server with the real engine:
// a .docx opens in its own tab with its first page painted, Ctrl+W on an edited document asks before it
// closes, Ctrl+N offers the templates and makes an untitled tab, and a click on another tab or Ctrl+Tab
// brings that document forward. Screenshots of the whole window are kept under the build folder's
// screenshots/.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "vorn-doc/tests/running_window.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace vorn_doc::testing;

// The document's white page with the dark heading on it, between the two side panes.
bool page_painted(const fs::path& shot) {
    const Greys page = greys(shot, 300, 200, 400, 60);
    return page.lightest > 0.99 && page.darkest < 0.3;
}

// Whether a thin column of the document area, across the page's body, is all page (white) or all the grey
// beside it.
bool all_page(const fs::path& shot, int x) { return greys(shot, x, 400, 8, 60).darkest > 0.99; }
bool no_page(const fs::path& shot, int x) { return greys(shot, x, 400, 8, 60).lightest < 0.99; }

// The first tab, at the strip's left end.
const std::string kFirstTab = at(60, 87);

// The program with copies of the shared .docx under the given names, motion reduced.
class VornDocWindow : public RunningWindow {
  protected:
    void start(const std::vector<std::string>& names, std::vector<std::string> env = {}) {
        std::vector<fs::path> files;
        for (const auto& name : names)
            files.push_back(copy_document(fs::path(VORN_DOCS_FIXTURES) / "quarterly.docx", name));
        if (env.empty()) env = {"VORN_LOCALE=en-US", "VORN_APPEARANCE=light"};
        env.insert(env.end(), {"VORN_SMOKE=hold", "VORN_REDUCE_MOTION=1"});
        start_with(files, env);
    }
    // Ctrl+N in the window showing quarterly.docx, until the new-document dialog covers the page below
    // the title bar; the screenshot shows it open.
    bool ctrl_n_shows_the_picker(const std::string& name) {
        return logged("lok: first tile drawn") && wait_for([] { return titled("quarterly.docx"); }, 30s) &&
               xdotool("key ctrl+n") == 0 && wait_for([&] { return !page_painted(shot(name)); }, 30s);
    }
};

TEST_F(VornDocWindow, ADocxOpensInItsNamedTabWithItsFirstPagePainted) {
    struct Case {
        std::vector<std::string> env;
        std::string shot;
    };
    const Case cases[] = {
        {{"VORN_LOCALE=en-US", "VORN_APPEARANCE=light"}, "vorn-doc-window-en-US-light.png"},
        {{"VORN_LOCALE=zh-CN", "VORN_APPEARANCE=dark"}, "vorn-doc-window-zh-CN-dark.png"},
    };
    for (const auto& c : cases) {
        start({"quarterly.docx"}, c.env);
        ASSERT_TRUE(logged("opened quarterly.docx as tab 0"));
        ASSERT_TRUE(logged("lok: first tile drawn"));
        // The title follows the active tab, whose name is the file's.
        EXPECT_TRUE(wait_for([] { return titled("quarterly.docx"); }, 30s));
        EXPECT_TRUE(wait_for([&] { return page_painted(shot(c.shot)); }, 30s)) << c.shot;
        // The counts were read from the engine for the status bar.
        EXPECT_TRUE(logged(".uno:WordCount served by the worker"));
        // The next case starts afresh, with a log and settings of its own.
        program_->kill_hard();
        program_.reset();
        fs::remove_all(dir_.path() / "data");
    }
}

TEST_F(VornDocWindow, APageWiderThanTheRoomBetweenThePanesScrollsSidewaysWithShiftAndTheWheel) {
    start({"quarterly.docx"});
    ASSERT_TRUE(logged("lok: first tile drawn"));
    // The room between the panes runs from 230 to 770; at 100 % the A4 page is 794 px wide.
    constexpr int kLeftOfPage = 234, kRightOfRoom = 758;
    const std::string sideways = "mousemove " + at(500, 400) + " keydown shift click --repeat 12 --delay 30 ";
    ASSERT_EQ(xdotool(sideways + "4 keyup shift"), 0);
    EXPECT_TRUE(wait_for(
        [&] {
            const fs::path s = shot("vorn-doc-wide-page-left.png");
            return no_page(s, kLeftOfPage) && all_page(s, kRightOfRoom);
        },
        10s));
    // At the far right the page's right edge is in sight and its left edge under the navigator.
    ASSERT_EQ(xdotool(sideways + "5 keyup shift"), 0);
    EXPECT_TRUE(wait_for(
        [&] {
            const fs::path s = shot("vorn-doc-wide-page-right.png");
            return all_page(s, kLeftOfPage) && no_page(s, kRightOfRoom);
        },
        10s));
}

TEST_F(VornDocWindow, CtrlWOnAnEditedDocumentAsksBeforeItCloses) {
    start({"quarterly.docx"});
    ASSERT_TRUE(logged("lok: first tile drawn"));
    ASSERT_TRUE(wait_for([] { return titled("quarterly.docx"); }, 30s));
    // The X server has no window manager: the click into the page that started the test gave the window
    // the keyboard, as a user gives it. Typed text goes into the document.
    ASSERT_EQ(xdotool("type --delay 20 'More words'"), 0);
    ASSERT_EQ(xdotool("key ctrl+w"), 0);
    ASSERT_TRUE(logged("office: closing tab 0 asked, then Tab"));
    shot("vorn-doc-window-unsaved-en-US-light.png");
    // Escape is the dialog's Cancel: the question goes and the document stays open.
    ASSERT_TRUE(wait_for(
        [&] {
            xdotool("key Escape");
            return wait_for([&] { return logs("dialog office-unsaved: closed"); }, 1s);
        },
        60s));
    EXPECT_FALSE(logs("office: closed quarterly.docx"));
    EXPECT_TRUE(titled("quarterly.docx"));
}

TEST_F(VornDocWindow, AClickOrCtrlTabBringsAnotherDocumentForward) {
    start({"first.docx", "second.docx"});
    ASSERT_TRUE(logged("opened second.docx as tab 1"));
    // The last file opened is in front.
    ASSERT_TRUE(wait_for([] { return titled("second.docx"); }, 10s));
    ASSERT_EQ(xdotool("mousemove " + kFirstTab + " click 1"), 0);
    ASSERT_TRUE(wait_for([] { return titled("first.docx"); }, 10s));
    EXPECT_TRUE(logs("editor tabs: select 0"));
    // After the click on the tab the keys step through the strip, wrapping at its ends.
    ASSERT_EQ(xdotool("key ctrl+Tab"), 0);
    EXPECT_TRUE(wait_for([] { return titled("second.docx"); }, 10s));
    ASSERT_EQ(xdotool("key ctrl+Tab"), 0);
    EXPECT_TRUE(wait_for([] { return titled("first.docx"); }, 10s));
    ASSERT_EQ(xdotool("key ctrl+shift+Tab"), 0);
    EXPECT_TRUE(wait_for([] { return titled("second.docx"); }, 10s));
    EXPECT_TRUE(logs("editor tabs: select 1"));
}

TEST_F(VornDocWindow, TheTabKeepsItsTitleWhileTheListOfTabsIsOpen) {
    start({"quarterly.docx"});
    ASSERT_TRUE(logged("lok: first tile drawn"));
    // The list's button at the strip's right end; its list shows the tab's title below it.
    ASSERT_EQ(xdotool("mousemove " + at(1073, 87) + " click 1"), 0);
    EXPECT_TRUE(wait_for(
        [&] {
            const fs::path s = shot("vorn-doc-tab-list-en-US-light.png");
            return greys(s, 900, 100, 150, 40).darkest < 0.5 && first_tab_labelled(s);
        },
        10s));
}

TEST_F(VornDocWindow, CtrlNShowsTheTemplatePickerAndEnterOpensAnUntitledTab) {
    start({"quarterly.docx"});
    ASSERT_TRUE(ctrl_n_shows_the_picker("vorn-doc-new-en-US-light.png"));
    ASSERT_EQ(xdotool("key Return"), 0);
    ASSERT_TRUE(logged("template picker: use 0"));
    EXPECT_TRUE(logged("dialog doc-new: closed"));
    EXPECT_TRUE(logged("opened Untitled 1 as tab 1"));
    // The new tab comes forward, and the strip keeps the first one.
    EXPECT_TRUE(wait_for([] { return titled("Untitled 1"); }, 10s));
    ASSERT_EQ(xdotool("mousemove " + kFirstTab + " click 1"), 0);
    EXPECT_TRUE(wait_for([] { return titled("quarterly.docx"); }, 10s));
}

TEST_F(VornDocWindow, EscapeClosesTheTemplatePickerWithoutANewTab) {
    start({"quarterly.docx"});
    ASSERT_TRUE(ctrl_n_shows_the_picker("vorn-doc-new-escape.png"));
    ASSERT_EQ(xdotool("key Escape"), 0);
    ASSERT_TRUE(logged("dialog doc-new: closed"));
    EXPECT_TRUE(wait_for([&] { return page_painted(shot("vorn-doc-new-escape.png")); }, 10s));
    EXPECT_FALSE(logs("template picker: use"));
    EXPECT_FALSE(logs("as tab 1"));
}

TEST_F(VornDocWindow, ClosingTheWindowClosesItsTabsFirstToLastThenTheProgram) {
    start({"first.docx", "second.docx"});
    ASSERT_TRUE(logged("opened second.docx as tab 1"));
    ASSERT_TRUE(wait_for([] { return titled("second.docx"); }, 10s));
    // The title bar's close button, at the window's top right corner.
    ASSERT_EQ(xdotool("mousemove " + at(1069, 28) + " click 1"), 0);
    EXPECT_EQ(program_->wait(30s), 0);
    const std::string log = this->log();
    const auto first = log.find("office: closing tab 0 asked, then Window");
    const auto second = log.find("office: closing tab 1 asked, then Window");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
}

}  // namespace

int main(int argc, char** argv) { return run_on_private_x(argc, argv); }
