// The window as a keyboard user meets it, in the running program on a private X server driven by real key
// and mouse events: after a count in the find bar one key changes one place; every stop that F6 reaches is
// in view with the kit's focus ring; a click on the chrome leaves the keyboard where it was; a menu hands it
// back where it was; the menu bar opens from the keyboard; the unsaved-changes question takes Enter; Save As
// gives a bare name the chosen format's extension. Where the keyboard is comes from the focus log; what was
// typed is read back from the saved file by an engine of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-doc/tests/running_window.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
// Names of their own: the test sources of a program are compiled in batches.
namespace keyboard {

using namespace vorn_doc::testing;

// Window positions of what the tests click or look at.
constexpr Spot kFileTitle{94, 59}, kViewTitle{136, 59}, kInsertTitle{185, 59};
constexpr Spot kFileMenuProbe{280, 93};  // inside the open File menu's first row, right of the first menu
constexpr Spot kFirstTab{38, 87}, kFirstTabClose{74, 87}, kSecondTab{120, 87};
constexpr Spot kInsertSeparator{260, 140};   // between the open Insert menu's first two groups of rows
constexpr Spot kPaletteBelowRows{550, 500};  // inside the palette's list, below its last row
constexpr Spot kFileTypes{537, 502};         // the save panel's list of file types
// The kit's focus ring in the light appearance.
constexpr const char* kFocusRing = "#3772BB";

// How many pixels of the window in the screenshot `shot` are in the focus ring's colour and were not in
// `before`.
int new_ring_pixels(const fs::path& shot, const fs::path& before) {
    const std::string window = "-crop 1100x720+" + std::to_string(kWindowX) + "+" + std::to_string(kWindowY) +
                               " +repage -fuzz 12% -fill black -opaque '" + kFocusRing +
                               "' -fill white +opaque black";
    const std::string out = run_text("convert \\( " + shot.string() + " " + window + " \\) \\( " +
                                     before.string() + " " + window +
                                     " -negate \\) -compose lighten -composite -negate "
                                     "-format '%[fx:round(mean*w*h)]' info:");
    return out.empty() ? -1 : std::stoi(out);
}

class KeyboardInTheWindow : public RunningWindow {
  protected:
    void start(const std::vector<fs::path>& files) {
        start_with(files, {"VORN_APPEARANCE=light", "VORN_REDUCE_MOTION=1",
                           "VORN_LOG=vorn_widgets::primitives::focus=debug,vorn_office::find=debug,info"});
        ASSERT_TRUE(logged("lok: first tile drawn"));
        ASSERT_TRUE(focus_on("lok-view"));
    }
    void start(const fs::path& file) { start(std::vector<fs::path>{file}); }

    // The id path of the widget that has the keyboard, from the last focus line of the log.
    std::string focused() const {
        const std::string text = log();
        const std::string mark = "focus: on ";
        const auto at = text.rfind(mark);
        if (at == std::string::npos) return {};
        const auto from = at + mark.size();
        return text.substr(from, text.find('\n', from) - from);
    }
    // Waits until the focused widget's id path ends with `id`.
    ::testing::AssertionResult focus_on(const std::string& id) const {
        if (wait_for([&] { return focused().ends_with(id); })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the keyboard is on \"" << focused() << "\", not \"" << id << "\"";
    }
    // Takes screenshots named `name` until one shows the focus ring where `before` did not.
    ::testing::AssertionResult ring_appears(const fs::path& before, const std::string& name) const {
        int pixels = 0;
        if (wait_for(
                [&] {
                    pixels = new_ring_pixels(shot(name), before);
                    return pixels > 4;
                },
                10s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "no focus ring in sight on " << focused() << " (" << pixels << " pixels)";
    }
    // Sends the key and waits for the keyboard to move.
    ::testing::AssertionResult key_moves_focus(const std::string& key) const {
        const std::size_t moves = count_of(log(), "focus: on ");
        if (xdotool("key " + key) != 0) return ::testing::AssertionFailure() << "xdotool";
        if (wait_for([&] { return count_of(log(), "focus: on ") > moves; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << key << " left the keyboard on " << focused();
    }
};

TEST_F(KeyboardInTheWindow, AfterACountInTheFindBarAKeyChangesOnePlace) {
    const fs::path file = make_document("count.docx", "Lorem sit amet, fames ac ame and amen at the ham.");
    start(file);
    // The count selects all four matches; Escape closes the bar and one key goes to one place.
    ASSERT_EQ(xdotool("key ctrl+f"), 0);
    ASSERT_EQ(xdotool("type --delay 60 ame"), 0);
    ASSERT_TRUE(logged("vorn-doc: 4 matches, at None"));
    ASSERT_EQ(xdotool("key --delay 100 Escape"), 0);
    ASSERT_TRUE(focus_on("lok-view"));
    ASSERT_EQ(xdotool("type --delay 60 Z"), 0);
    const std::string text = saved_text(file);
    EXPECT_NE(text.find("Lorem sit Zamet, fames ac ame and amen at the ham."), std::string::npos) << text;
}

TEST_F(KeyboardInTheWindow, AStopAtTheFarEndOfThePaneComesIntoViewWithItsRing) {
    const fs::path file = make_document("far.docx", "Far");
    start(file);
    // Shift+F6 from the page goes to the pane's last switch, below the pane's fold: it scrolls into view.
    const fs::path page = shot("keyboard-far-page.png");
    ASSERT_TRUE(key_moves_focus("shift+F6"));
    EXPECT_TRUE(focus_on("footer.on"));
    EXPECT_TRUE(logged("scroll: a focused stop came into view"));
    EXPECT_TRUE(ring_appears(page, "keyboard-far-switch.png"));
    // F6 from there goes on to the page, where typing lands.
    ASSERT_TRUE(key_moves_focus("F6"));
    ASSERT_TRUE(focus_on("lok-view"));
    ASSERT_EQ(xdotool("key --delay 60 ctrl+End"), 0);
    ASSERT_EQ(xdotool("type --delay 60 ' end'"), 0);
    const std::string text = saved_text(file);
    EXPECT_NE(text.find("Far end"), std::string::npos) << text;
}

TEST_F(KeyboardInTheWindow, EveryStopF6ReachesShowsItsRing) {
    const fs::path file = make_document("stops.docx", "Stops");
    start(file);
    // Round the window from the page back to it; each stop on the way shows the ring where it was not.
    fs::path before = shot("keyboard-stop-0.png");
    std::vector<std::string> stops;
    for (int i = 1; i <= 80; ++i) {
        ASSERT_TRUE(key_moves_focus("F6")) << i;
        const std::string stop = focused();
        if (stop.ends_with("lok-view")) break;
        stops.push_back(stop);
        const std::string now = "keyboard-stop-" + std::to_string(i) + ".png";
        EXPECT_TRUE(ring_appears(before, now)) << i;
        before = vorn_test_support::screenshot_dir() / now;
    }
    ASSERT_TRUE(focused().ends_with("lok-view")) << "F6 did not come round to the page";
    // The way passes the status bar, the menu bar, the tab strip, both panes and the pane's group headers.
    auto passes = [&](const std::string& part) {
        return std::ranges::any_of(stops,
                                   [&](const std::string& s) { return s.find(part) != std::string::npos; });
    };
    for (const char* part : {"office-zoom/", "/menu-bar", "office-tabs/", "left-panel/", "doc-props/group-"})
        EXPECT_TRUE(passes(part)) << part;
}

TEST_F(KeyboardInTheWindow, AClickOnTheChromeLeavesTheKeyboardWithTheDocument) {
    const fs::path first = make_document("a.docx", "First");
    const fs::path second = make_document("b.docx", "Second");
    start({first, second});
    ASSERT_TRUE(logged("opened b.docx as tab"));
    ASSERT_TRUE(focus_on("lok-view"));
    ASSERT_EQ(xdotool("key --delay 60 ctrl+End"), 0);
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a click on the active tab", [] { ASSERT_EQ(click(kSecondTab), 0); }},
        {"a press in the Insert menu's panel, then Escape",
         [this] {
             ASSERT_EQ(click(kInsertTitle), 0);
             ASSERT_TRUE(focus_on("panel/takeover"));
             ASSERT_EQ(click(kInsertSeparator), 0);
             ASSERT_EQ(xdotool("key --delay 100 Escape"), 0);
         }},
        {"a press in the palette's list, then Escape",
         [this] {
             ASSERT_EQ(xdotool("key ctrl+shift+p"), 0);
             ASSERT_TRUE(focus_on("command-palette/vorn-text-input"));
             ASSERT_EQ(click(kPaletteBelowRows), 0);
             ASSERT_EQ(xdotool("key --delay 100 Escape"), 0);
         }},
        {"closing the tab behind with its ×",
         [this] {
             ASSERT_EQ(xdotool("mousemove " + at(kFirstTab.x, kFirstTab.y)), 0);
             ASSERT_EQ(click(kFirstTabClose), 0);
             ASSERT_TRUE(logged("office: closed a.docx"));
         }},
    };
    std::string typed = "Second";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        cases[i].act();
        EXPECT_TRUE(focus_on("lok-view")) << cases[i].what;
        const std::string word = " w" + std::to_string(i);
        ASSERT_EQ(xdotool("type --delay 60 '" + word + "'"), 0);
        typed += word;
    }
    // After a click on the tab left, now the first, F6 goes on from the page as it does from anywhere.
    ASSERT_EQ(click(kFirstTab), 0);
    ASSERT_TRUE(key_moves_focus("F6"));
    EXPECT_TRUE(focus_on("zoom-out"));
    ASSERT_TRUE(key_moves_focus("shift+F6"));
    ASSERT_TRUE(focus_on("lok-view"));
    const std::string text = saved_text(second);
    EXPECT_NE(text.find(typed), std::string::npos) << text;
}

TEST_F(KeyboardInTheWindow, AClosedMenuHandsTheKeyboardBackToTheFindField) {
    const fs::path file = make_document("menu.docx", "A needle in the hay");
    start(file);
    ASSERT_EQ(xdotool("key ctrl+f"), 0);
    ASSERT_EQ(xdotool("type --delay 60 hay"), 0);
    ASSERT_TRUE(logged("vorn-doc: 1 matches"));
    const std::string field = focused();
    ASSERT_NE(field.find("office-find"), std::string::npos) << field;
    // The View and File menus open by a click and close by Escape; typing goes on in the query.
    for (const Spot title : {kViewTitle, kFileTitle}) {
        ASSERT_EQ(click(title), 0);
        ASSERT_TRUE(focus_on("panel/takeover"));
        ASSERT_EQ(xdotool("key Escape"), 0);
        EXPECT_TRUE(focus_on(field));
    }
    ASSERT_EQ(xdotool("type --delay 60 stack"), 0);
    EXPECT_TRUE(logged("vorn-doc: 0 matches"));
    ASSERT_EQ(xdotool("key --delay 100 Escape"), 0);
    const std::string text = saved_text(file);
    EXPECT_NE(text.find("A needle in the hay"), std::string::npos) << text;
    EXPECT_EQ(text.find("stack"), std::string::npos) << text;
}

TEST_F(KeyboardInTheWindow, TheMenuBarOpensFromTheKeyboard) {
    const fs::path file = make_document("bar.docx", "Bar");
    start(file);
    ASSERT_EQ(xdotool("key --delay 60 ctrl+End"), 0);
    // F10 opens the first menu; Right goes on to the File menu; Escape gives the page the keyboard back.
    const std::string calm = pixel(kFileMenuProbe);
    ASSERT_TRUE(key_moves_focus("F10"));
    EXPECT_TRUE(focus_on("panel/takeover"));
    ASSERT_EQ(xdotool("key Right"), 0);
    EXPECT_TRUE(wait_for([&] { return pixel(kFileMenuProbe) != calm; }));
    shot("keyboard-f10-file-menu.png");
    ASSERT_TRUE(key_moves_focus("Escape"));
    EXPECT_TRUE(focus_on("lok-view"));
    EXPECT_TRUE(wait_for([&] { return pixel(kFileMenuProbe) == calm; }));
    ASSERT_EQ(xdotool("type --delay 60 ' one'"), 0);
    // The bar is a tab stop with its ring on the first title; Down opens that menu, Escape closes it and
    // the bar keeps the keyboard.
    const fs::path page = shot("keyboard-bar-page.png");
    for (int i = 0; i < 10 && !focused().ends_with("/menu-bar"); ++i) ASSERT_TRUE(key_moves_focus("F6"));
    ASSERT_TRUE(focus_on("/menu-bar"));
    EXPECT_TRUE(ring_appears(page, "keyboard-bar-ring.png"));
    ASSERT_TRUE(key_moves_focus("Down"));
    EXPECT_TRUE(focus_on("panel/takeover"));
    ASSERT_TRUE(key_moves_focus("Escape"));
    EXPECT_TRUE(focus_on("/menu-bar"));
    // Shift+F6 goes back the way it came, to the page.
    for (int i = 0; i < 10 && !focused().ends_with("lok-view"); ++i) ASSERT_TRUE(key_moves_focus("shift+F6"));
    ASSERT_TRUE(focus_on("lok-view"));
    ASSERT_EQ(xdotool("type --delay 60 ' two'"), 0);
    const std::string text = saved_text(file);
    EXPECT_NE(text.find("Bar one two"), std::string::npos) << text;
}

TEST_F(KeyboardInTheWindow, EnterInTheUnsavedQuestionSavesAndEscapeCancels) {
    const fs::path file = make_document("unsaved.docx", "Draft");
    start(file);
    ASSERT_EQ(xdotool("key --delay 60 ctrl+End"), 0);
    ASSERT_EQ(xdotool("type --delay 60 ' kept'"), 0);
    // The question opens with its Save button on the keyboard, ringed; Escape cancels it.
    const fs::path page = shot("keyboard-unsaved-page.png");
    ASSERT_EQ(xdotool("key ctrl+w"), 0);
    ASSERT_TRUE(focus_on("office-unsaved-save"));
    EXPECT_TRUE(ring_appears(page, "keyboard-unsaved-save.png"));
    ASSERT_EQ(xdotool("key Escape"), 0);
    ASSERT_TRUE(logged("dialog office-unsaved: closed"));
    ASSERT_TRUE(focus_on("lok-view"));
    ASSERT_EQ(xdotool("type --delay 60 ' more'"), 0);
    // Enter saves and the tab closes.
    ASSERT_EQ(xdotool("key ctrl+w"), 0);
    ASSERT_TRUE(focus_on("office-unsaved-save"));
    ASSERT_EQ(xdotool("key Return"), 0);
    ASSERT_TRUE(logged("office: saved " + file.string(), 120s));
    ASSERT_TRUE(logged("office: closed unsaved.docx"));
    program_->kill_hard();
    program_.reset();
    const std::string text = read_back(file, "txt");
    EXPECT_NE(text.find("Draft kept more"), std::string::npos) << text;
}

TEST_F(KeyboardInTheWindow, SaveAsGivesABareNameTheChosenFormatsExtension) {
    const fs::path file = make_document("source.docx", "Report body");
    start(file);
    // The panel's filter is the suggested name's format; a bare name gets its extension.
    ASSERT_EQ(xdotool("key ctrl+shift+s"), 0);
    ASSERT_EQ(xdotool("search --sync --onlyvisible --name 'Save' windowfocus --sync"), 0);
    ASSERT_EQ(xdotool("key --delay 80 ctrl+a"), 0);
    ASSERT_EQ(xdotool("type --delay 20 '" + (dir_.path() / "report").string() + "'"), 0);
    shot("keyboard-save-as-panel.png");
    ASSERT_EQ(xdotool("key --delay 80 Return"), 0);
    const fs::path report = dir_.path() / "report.docx";
    ASSERT_TRUE(logged("office: saved " + report.string(), 120s));
    EXPECT_NE(run_text("unzip -p " + report.string() + " word/document.xml").find("Report body"),
              std::string::npos);
    // The next filter, picked from the panel's list of types, writes OpenDocument. It is picked before the
    // name is typed: the name field's completion list, which shows while the folder's entries load, takes
    // the first click outside it to close itself, as every pop-up list does.
    ASSERT_TRUE(wait_for([] { return xdotool("search --onlyvisible --name 'Save' >/dev/null") != 0; }));
    ASSERT_EQ(xdotool("key ctrl+shift+s"), 0);
    ASSERT_EQ(xdotool("search --sync --onlyvisible --name 'Save' windowfocus --sync"), 0);
    ASSERT_EQ(click(kFileTypes), 0);
    ASSERT_EQ(xdotool("key --delay 150 Down Return"), 0);
    ASSERT_TRUE(logged("office: the save panel's type is ODT (*.odt)", 60s));
    // Alt+N, the name field's key, takes the keyboard back to the name.
    ASSERT_EQ(xdotool("key --delay 80 alt+n ctrl+a"), 0);
    ASSERT_EQ(xdotool("type --delay 20 '" + (dir_.path() / "notes").string() + "'"), 0);
    shot("keyboard-save-as-odt.png");
    ASSERT_EQ(xdotool("key --delay 150 Return"), 0);
    const fs::path notes = dir_.path() / "notes.odt";
    ASSERT_TRUE(logged("office: saved " + notes.string(), 120s));
    EXPECT_NE(run_text("unzip -p " + notes.string() + " content.xml").find("Report body"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_.path() / "report"));
    EXPECT_FALSE(fs::exists(dir_.path() / "notes"));
}

}  // namespace keyboard
}  // namespace
