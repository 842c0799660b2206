// The word processor's window as a user starts and drives it, on a private X server with the real engine:
// a .docx opens in its own tab with its first page painted, Ctrl+W on an edited document asks before it
// closes, Ctrl+W on the middle of three tabs brings the last forward with the keys, Ctrl+N offers the
// templates and makes an untitled tab, and a click on another tab or Ctrl+Tab brings that document forward. A
// window destroyed by another X client comes back and takes later starts' files; a question is asked in front
// of the settings, which Escape closes. The page shows dimmed through the palette's scrim, and a page
// narrower than the room between the panes sits in its middle. Screenshots of the whole window are kept under
// the build folder's screenshots/.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/child.hpp"
#include "vorn-doc/tests/running_window.hpp"
#include "vorn-widgets/theme/palette.hpp"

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
    // Ends the program and removes its data folder, once the engine it killed has stopped writing its
    // profile there.
    bool end_for_a_fresh_start() {
        program_->kill_hard();
        program_.reset();
        return wait_for([&] {
            std::error_code error;
            fs::remove_all(dir_.path() / "data", error);
            return !error;
        });
    }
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
        ASSERT_TRUE(end_for_a_fresh_start());
    }
}

// The X server runs no compositor, so the band around the window cannot show through: it is the window's own
// background, and the dark window has no light frame around it.
TEST_F(VornDocWindow, TheBandAroundADarkWindowIsTheWindowsBackground) {
    start({"quarterly.docx"}, {"VORN_LOCALE=en-US", "VORN_APPEARANCE=dark"});
    ASSERT_TRUE(logged("lok: first tile drawn"));
    const std::set<std::string> bg{
        vorn_widgets::theme::Palette::dark().bg.qcolor().name().toUpper().toStdString()};
    // The top-left corner square and the left and top bands, 9 px wide inside the window's edge.
    std::set<std::string> seen;
    EXPECT_TRUE(wait_for(
        [&] {
            const fs::path s = shot("vorn-doc-band-dark.png");
            seen = colours(s, 0, 0, 9, 9);
            seen.merge(colours(s, 0, 100, 9, 500));
            seen.merge(colours(s, 100, 0, 900, 9));
            return seen == bg;
        },
        30s))
        << "the band shows " << ::testing::PrintToString(seen) << ", the window's background is "
        << *bg.begin();
}

// Another app of the suite (here the test's own process) switches the shared appearance to dark: the running
// window follows at once, although its settings window was never opened.
TEST_F(VornDocWindow, AnotherAppsAppearanceChangeIsFollowedFromTheStart) {
    start({"quarterly.docx"}, {"VORN_LOCALE=en-US"});
    ASSERT_TRUE(logged("lok: first tile drawn"));
    const fs::path suite = dir_.path() / "data" / "VornOffice";
    fs::create_directories(suite);
    vorn_test_support::write_file(suite / ".settings.json.new", R"({"appearance": "dark"})");
    fs::rename(suite / ".settings.json.new", suite / "settings.json");
    EXPECT_TRUE(logged("settings: changed on disk"));
    EXPECT_TRUE(logged("theme: mode -> Dark"));
}

TEST_F(VornDocWindow, APageWiderThanTheRoomBetweenThePanesScrollsSidewaysWithShiftAndTheWheel) {
    start({"quarterly.docx"});
    ASSERT_TRUE(logged("lok: first tile drawn"));
    // The room between the panes runs from 230 to 770, its last 12 px the scroll bar's; at 100 % the A4
    // page is 794 px wide.
    constexpr int kLeftOfPage = 234, kInRoom = 740, kBesidePage = 752;
    const std::string sideways = "mousemove " + at(500, 400) + " keydown shift click --repeat 12 --delay 30 ";
    ASSERT_EQ(xdotool(sideways + "4 keyup shift"), 0);
    EXPECT_TRUE(wait_for([&] {
        const fs::path s = shot("vorn-doc-wide-page-left.png");
        return no_page(s, kLeftOfPage) && all_page(s, kInRoom);
    }));
    // At the far right the page's right edge is in sight and its left edge under the navigator.
    ASSERT_EQ(xdotool(sideways + "5 keyup shift"), 0);
    EXPECT_TRUE(wait_for([&] {
        const fs::path s = shot("vorn-doc-wide-page-right.png");
        return all_page(s, kLeftOfPage) && no_page(s, kBesidePage);
    }));
}

TEST_F(VornDocWindow, ThePageShowsItsScrollBarAndCtrlPlusZoomsIn) {
    for (const char* appearance : {"light", "dark"}) {
        start({"quarterly.docx"}, {"VORN_LOCALE=en-US", std::string("VORN_APPEARANCE=") + appearance,
                                   "VORN_LOG=vorn_lok=debug,info"});
        ASSERT_TRUE(logged("lok: first tile drawn"));
        // The bar across runs along the view's bottom edge, its thumb darker than the strip under it.
        const std::string name = std::string("vorn-doc-scroll-bars-") + appearance;
        EXPECT_TRUE(wait_for([&] {
            const Greys bar = greys(shot(name + ".png"), 240, 675, 460, 10);
            return bar.lightest - bar.darkest > 0.1;
        }));
        // "Ctrl++" as typed, with Shift or on the keypad.
        ASSERT_EQ(xdotool("mousemove " + at(500, 400) + " click 1 key ctrl+shift+equal"), 0);
        EXPECT_TRUE(logged("lok: zoom 125%"));
        ASSERT_EQ(xdotool("key ctrl+KP_Add"), 0);
        EXPECT_TRUE(logged("lok: zoom 150%"));
        // The next case starts afresh.
        ASSERT_TRUE(end_for_a_fresh_start());
    }
}

// The palette's scrim dims the document under it; the page and its text stay in sight.
TEST_F(VornDocWindow, ThePageShowsThroughTheCommandPalettesScrim) {
    std::string words;
    for (int i = 0; i < 400; ++i) words += "lorem ipsum dolor ";
    const fs::path file = make_document("long.odt", words);
    for (const char* appearance : {"light", "dark"}) {
        start_with(file, {"VORN_LOCALE=en-US", std::string("VORN_APPEARANCE=") + appearance,
                          "VORN_SMOKE=hold", "VORN_REDUCE_MOTION=1"});
        ASSERT_TRUE(logged("lok: first tile drawn"));
        ASSERT_EQ(xdotool("key ctrl+shift+p"), 0);
        // Below the palette's panel the lines of the page show, dimmed: the page's white is greyed by the
        // scrim and the text stays darker than it.
        const std::string name = std::string("vorn-doc-palette-scrim-") + appearance + ".png";
        EXPECT_TRUE(wait_for([&] {
            const Greys page = greys(shot(name), 300, 600, 400, 50);
            return page.lightest < 0.97 && page.darkest < page.lightest - 0.3;
        })) << name;
        ASSERT_TRUE(end_for_a_fresh_start());
    }
}

// The first and the last column of a row of the screenshot, between the panes, where the page is white.
std::pair<int, int> page_edges(const fs::path& shot, int y) {
    const std::string row =
        run_text("convert " + shot.string() + " -crop 560x1+" + std::to_string(kWindowX + 220) + "+" +
                 std::to_string(kWindowY + y) + " -colorspace Gray txt:-");
    int first = -1, last = -1;
    for (std::size_t at = row.find('\n'); at != std::string::npos; at = row.find('\n', at + 1)) {
        int x = 0, y0 = 0;
        double grey = 0;
        if (std::sscanf(row.c_str() + at + 1, "%d,%d: (%lf", &x, &y0, &grey) != 3) continue;
        if (grey < 254) continue;
        if (first < 0) first = x + 220;
        last = x + 220;
    }
    return {first, last};
}

TEST_F(VornDocWindow, APageThatFitsTheWidthIsCentredBetweenThePanes) {
    start({"quarterly.docx"}, {"VORN_LOCALE=en-US", "VORN_APPEARANCE=light", "VORN_LOG=vorn_lok=debug,info"});
    ASSERT_TRUE(logged("lok: first tile drawn"));
    ASSERT_EQ(xdotool("key ctrl+minus ctrl+minus ctrl+minus"), 0);
    ASSERT_TRUE(logged("lok: zoom 50%"));
    // At 50 % the A4 page is 397 px wide, in the room from 230 to 770 between the panes.
    std::pair<int, int> edges;
    ASSERT_TRUE(wait_for([&] {
        edges = page_edges(shot("vorn-doc-page-centred.png"), 400);
        // A frame of a step between (64 %: 508 px) can still be on screen when the zoom is logged.
        return edges.first > 0 && edges.second - edges.first > 380 && edges.second - edges.first < 420;
    }));
    EXPECT_NEAR(edges.first - 230, 770 - edges.second, 2) << edges.first << " to " << edges.second;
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
    ASSERT_TRUE(wait_for([] { return titled("second.docx"); }));
    ASSERT_EQ(xdotool("mousemove " + kFirstTab + " click 1"), 0);
    ASSERT_TRUE(wait_for([] { return titled("first.docx"); }));
    EXPECT_TRUE(logs("editor tabs: select 0"));
    // After the click on the tab the keys step through the strip, wrapping at its ends.
    ASSERT_EQ(xdotool("key ctrl+Tab"), 0);
    EXPECT_TRUE(wait_for([] { return titled("second.docx"); }));
    ASSERT_EQ(xdotool("key ctrl+Tab"), 0);
    EXPECT_TRUE(wait_for([] { return titled("first.docx"); }));
    ASSERT_EQ(xdotool("key ctrl+shift+Tab"), 0);
    EXPECT_TRUE(wait_for([] { return titled("second.docx"); }));
    EXPECT_TRUE(logs("editor tabs: select 1"));
}

TEST_F(VornDocWindow, TheTabKeepsItsTitleWhileTheListOfTabsIsOpen) {
    start({"quarterly.docx"});
    ASSERT_TRUE(logged("lok: first tile drawn"));
    // The list's button at the strip's right end; its list shows the tab's title below it.
    ASSERT_EQ(xdotool("mousemove " + at(1073, 87) + " click 1"), 0);
    EXPECT_TRUE(wait_for([&] {
        const fs::path s = shot("vorn-doc-tab-list-en-US-light.png");
        return greys(s, 900, 100, 150, 40).darkest < 0.5 && first_tab_labelled(s);
    }));
}

TEST_F(VornDocWindow, CtrlNShowsTheTemplatePickerAndEnterOpensAnUntitledTab) {
    start({"quarterly.docx"});
    ASSERT_TRUE(ctrl_n_shows_the_picker("vorn-doc-new-en-US-light.png"));
    ASSERT_EQ(xdotool("key Return"), 0);
    ASSERT_TRUE(logged("template picker: use 0"));
    EXPECT_TRUE(logged("dialog doc-new: closed"));
    EXPECT_TRUE(logged("opened Untitled 1 as tab 1"));
    // The new tab comes forward, and the strip keeps the first one.
    EXPECT_TRUE(wait_for([] { return titled("Untitled 1"); }));
    ASSERT_EQ(xdotool("mousemove " + kFirstTab + " click 1"), 0);
    EXPECT_TRUE(wait_for([] { return titled("quarterly.docx"); }));
}

TEST_F(VornDocWindow, EscapeClosesTheTemplatePickerWithoutANewTab) {
    start({"quarterly.docx"});
    ASSERT_TRUE(ctrl_n_shows_the_picker("vorn-doc-new-escape.png"));
    ASSERT_EQ(xdotool("key Escape"), 0);
    ASSERT_TRUE(logged("dialog doc-new: closed"));
    EXPECT_TRUE(wait_for([&] { return page_painted(shot("vorn-doc-new-escape.png")); }));
    EXPECT_FALSE(logs("template picker: use"));
    EXPECT_FALSE(logs("as tab 1"));
}

TEST_F(VornDocWindow, CtrlWOnTheMiddleOfThreeTabsBringsTheLastForwardAndTypingGoesThere) {
    std::vector<fs::path> files;
    for (const char* name : {"first", "second", "third"})
        files.push_back(make_document(std::string(name) + ".docx", std::string(name) + " text"));
    start_with(files, {"VORN_APPEARANCE=light", "VORN_REDUCE_MOTION=1"});
    ASSERT_TRUE(logged("opened third.docx as tab 2"));
    ASSERT_TRUE(wait_for([] { return titled("third.docx"); }));
    // Ctrl+Tab wraps from the last tab to the first, then steps to the middle one.
    ASSERT_EQ(xdotool("key ctrl+Tab"), 0);
    ASSERT_TRUE(wait_for([] { return titled("first.docx"); }));
    ASSERT_EQ(xdotool("key ctrl+Tab"), 0);
    ASSERT_TRUE(wait_for([] { return titled("second.docx"); }));
    ASSERT_EQ(xdotool("key ctrl+w"), 0);
    ASSERT_TRUE(logged("office: closed second.docx"));
    // The last tab of the strip comes forward, and the keys go into its document.
    ASSERT_TRUE(wait_for([] { return titled("third.docx"); }));
    // The strip is drawn anew with the two tabs left.
    EXPECT_TRUE(wait_for(
        [&] { return first_tab_labelled(shot("vorn-doc-window-closed-middle-tab-en-US-light.png")); }, 30s));
    ASSERT_EQ(xdotool("key --delay 40 ctrl+Home"), 0);
    ASSERT_EQ(xdotool("type --delay 40 'Typed '"), 0);
    ASSERT_EQ(xdotool("key ctrl+s"), 0);
    ASSERT_TRUE(logged("office: saved " + files[2].string(), 120s));
    EXPECT_NE(read_back(files[2], "txt").find("Typed third text"), std::string::npos);
    EXPECT_EQ(read_back(files[0], "txt").find("Typed"), std::string::npos);
}

TEST_F(VornDocWindow, ClosingTheWindowClosesItsTabsFirstToLastThenTheProgram) {
    start({"first.docx", "second.docx"});
    ASSERT_TRUE(logged("opened second.docx as tab 1"));
    ASSERT_TRUE(wait_for([] { return titled("second.docx"); }));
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

// The first window on screen that carries the title, as xdotool names it; empty when none is mapped.
std::string shown_window(const std::string& title) {
    const std::string ids = run_text("xdotool search --onlyvisible --name '^" + title + "$'");
    return ids.substr(0, ids.find('\n'));
}

TEST_F(VornDocWindow, AMainWindowDestroyedFromOutsideComesBackAndASecondStartShowsItsFileThere) {
    start({"first.docx"});
    ASSERT_TRUE(logged("lok: first tile drawn"));
    ASSERT_TRUE(wait_for([] { return !shown_window("first.docx").empty(); }));
    const std::string destroyed = shown_window("first.docx");
    ASSERT_EQ(xdotool("windowclose " + destroyed), 0);
    ASSERT_TRUE(logged("ui: the main window was destroyed from outside; it is made anew"));
    EXPECT_TRUE(wait_for([&] {
        const std::string now = shown_window("first.docx");
        return !now.empty() && now != destroyed;
    }));

    // A second start hands its file to this copy, whose window shows it.
    const fs::path second = copy_document(fs::path(VORN_DOCS_FIXTURES) / "quarterly.docx", "second.docx");
    vorn_test_support::Child later(
        {VORN_DOC_PROGRAM, second.string()},
        {"XDG_DATA_HOME=" + (dir_.path() / "data").string(), "VORN_NO_DIALOG=1", "VORN_LOCALE=en-US"});
    EXPECT_EQ(later.wait(60s), 0) << later.err_text();
    ASSERT_TRUE(logged("opened second.docx as tab 1"));
    EXPECT_TRUE(wait_for([] { return !shown_window("second.docx").empty(); }));
    EXPECT_TRUE(wait_for([&] { return page_painted(shot("vorn-doc-window-made-anew.png")); }));
}

TEST_F(VornDocWindow, CtrlQAsksInFrontOfTheSettingsAndEscapeClosesThem) {
    start({"quarterly.docx"});
    ASSERT_TRUE(logged("lok: first tile drawn"));
    ASSERT_TRUE(wait_for([] { return titled("quarterly.docx"); }, 5s));
    ASSERT_EQ(xdotool("type --delay 20 'More words'"), 0);
    ASSERT_EQ(xdotool("key ctrl+comma"), 0);
    ASSERT_TRUE(wait_for([] { return !shown_window("Settings").empty(); }));
    // No window manager here: nothing but the program decides which window is in front and has the keys.
    ASSERT_EQ(xdotool("key ctrl+q"), 0);
    ASSERT_TRUE(logged("office: closing tab 0 asked, then Quit"));
    EXPECT_TRUE(
        wait_for([] { return run_text("xdotool getwindowfocus getwindowname") == "quarterly.docx\n"; }));
    // The question's dark Save button shows where the settings' empty page lies.
    EXPECT_TRUE(wait_for([&] {
        return greys(shot("vorn-doc-quit-question-over-settings.png"), 610, 380, 120, 20).darkest < 0.3;
    }));
    // The question has the keyboard: Escape is its Cancel.
    ASSERT_TRUE(wait_for([&] {
        xdotool("key Escape");
        return wait_for([&] { return logs("dialog office-unsaved: closed"); }, 1s);
    }));
    EXPECT_FALSE(shown_window("Settings").empty());

    // Back in the settings, Escape closes them.
    ASSERT_EQ(xdotool("key ctrl+comma"), 0);
    ASSERT_TRUE(wait_for([&] {
        xdotool("key Escape");
        return wait_for([] { return shown_window("Settings").empty(); }, 1s);
    }));
    EXPECT_TRUE(titled("quarterly.docx"));
}

}  // namespace
