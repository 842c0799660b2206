// The window's menus driven by real mouse and key events on a private X server: the Insert menu adds a page
// break, a table and a comment; the Review menu turns change tracking on so that typed text is tracked; a
// right click opens the document's context menu; after a menu entry or its dialog, typing goes on into the
// document. Results are read back from the saved file by an engine of
// the test's own; screenshots of the open menus go to the build's screenshots folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "vorn-doc/tests/running_window.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace vorn_doc::testing;

// Window positions of what the tests click: the menu titles, the rows of an open menu, the page.
constexpr Spot kInsertTitle{185, 59}, kReviewTitle{240, 59};
constexpr Spot kFirstRow{215, 93};    // Table… / Comment…
constexpr Spot kFourthRow{227, 158};  // Page Break / Track Changes, after one separator
constexpr Spot kDialogGo{714, 424};   // the table dialog's Insert
constexpr Spot kPage{450, 300};
constexpr Spot kFirstWord{340, 208};
constexpr Spot kSecondSuggestion{388, 253};  // "Hello", in the context menu opened on kFirstWord

// The suggestion counts of the context menus offered so far ("doc: {n} suggestions"), oldest first.
std::vector<int> suggestion_counts(const std::string& log) {
    std::vector<int> counts;
    static const std::regex line("doc: ([0-9]+) suggestions");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        counts.push_back(std::stoi((*it)[1]));
    return counts;
}

class MenusInTheWindow : public RunningWindow {
  protected:
    // Starts the program with a one-paragraph document and gives the page the keyboard, caret at the end.
    fs::path start_with(const std::string& name, std::string_view text) {
        const fs::path file = make_document(name, text);
        RunningWindow::start_with(file);
        EXPECT_EQ(xdotool("key --delay 40 ctrl+End"), 0);
        return file;
    }
    // Whether an open Insert or Review menu shows its first row: dark text over the blank strip beside
    // the tabs. Drawing under the menu (the page, a rebuilt tab strip) leaves that spot light.
    bool menu_shows() const {
        return greys(probe("menus-open-probe.png"), kFirstRow.x - 20, kFirstRow.y - 7, 60, 14).darkest < 0.5;
    }
    // Clicks a menu title until its menu shows, when it has the keyboard. Right behind a closing dialog
    // a press can miss the title (the window is still rebuilding around it) and is made again.
    bool open_menu(Spot title) const {
        return wait_for(
            [&] {
                if (menu_shows()) return true;
                if (click(title) != 0) return false;
                return wait_for([&] { return menu_shows(); }, 5s);
            },
            60s);
    }
    void save(const fs::path& file) {
        ASSERT_EQ(xdotool("key --delay 80 ctrl+s"), 0);
        ASSERT_TRUE(logged("office: saved " + file.string()));
        program_->kill_hard();
        program_.reset();
    }
};

TEST_F(MenusInTheWindow, TheInsertMenuAddsAPageBreakATableAndAComment) {
    const fs::path file = start_with("inserts.fodt", "Before the break");
    ASSERT_TRUE(open_menu(kInsertTitle));
    EXPECT_TRUE(first_tab_labelled(shot("menus-insert-en-light.png")));
    ASSERT_EQ(click(kFourthRow), 0);
    ASSERT_TRUE(logged("doc: runs page.break"));

    ASSERT_TRUE(open_menu(kInsertTitle));
    ASSERT_EQ(click(kFirstRow), 0);
    ASSERT_TRUE(logged("menu: Table…"));
    ASSERT_EQ(click(kDialogGo), 0);
    ASSERT_TRUE(logged("doc: runs table.insert"));

    // The menu's last row from the keyboard: Up from the top wraps to "Comment…".
    ASSERT_TRUE(open_menu(kInsertTitle));
    ASSERT_EQ(xdotool("key --delay 120 Up Return"), 0);
    ASSERT_TRUE(logged("menu: Comment…"));
    ASSERT_EQ(xdotool("type --delay 30 'A note'"), 0);
    ASSERT_EQ(xdotool("key --delay 120 Return"), 0);
    ASSERT_TRUE(logged("doc: runs comment.insert"));
    save(file);

    const std::string flat = read_back(file, "fodt");
    const std::string body = flat.substr(flat.find("<office:body>"));
    EXPECT_NE(flat.find("fo:break-before=\"page\""), std::string::npos) << body;
    EXPECT_NE(body.find("<table:table "), std::string::npos) << body;
    EXPECT_NE(body.find("<office:annotation"), std::string::npos) << body;
    EXPECT_NE(body.find("A note"), std::string::npos) << body;
}

TEST_F(MenusInTheWindow, TheReviewMenuTurnsTrackingOnAndTypedTextIsTracked) {
    const fs::path file = start_with("review.fodt", "Reviewed text");
    ASSERT_TRUE(open_menu(kReviewTitle));
    shot("menus-review-en-light.png");
    ASSERT_EQ(click(kFourthRow), 0);
    ASSERT_TRUE(logged("doc: runs track.toggle"));
    ASSERT_TRUE(logged("lok-worker: ran track.toggle"));
    ASSERT_EQ(click(kPage), 0);
    ASSERT_EQ(xdotool("key --delay 40 ctrl+End"), 0);
    ASSERT_EQ(xdotool("type --delay 30 ' added'"), 0);
    save(file);

    const std::string flat = read_back(file, "fodt");
    const std::string body = flat.substr(flat.find("<office:body>"));
    EXPECT_NE(body.find("<text:tracked-changes"), std::string::npos) << body;
    EXPECT_NE(body.find("<text:insertion>"), std::string::npos) << body;
    EXPECT_NE(body.find("added"), std::string::npos) << body;
}

TEST_F(MenusInTheWindow, AfterAMenuEntryOrItsDialogTypingGoesOnIntoTheDocument) {
    const fs::path file = start_with("focus.fodt", "Start");
    ASSERT_TRUE(open_menu(kInsertTitle));
    ASSERT_EQ(click(kFourthRow), 0);
    ASSERT_TRUE(logged("doc: runs page.break"));
    // No click on the page: the keys go where they went before the menu opened.
    ASSERT_EQ(xdotool("type --delay 30 'AfterMenu'"), 0);
    ASSERT_TRUE(open_menu(kInsertTitle));
    ASSERT_EQ(click(kFirstRow), 0);
    ASSERT_TRUE(logged("menu: Table…"));
    ASSERT_EQ(click(kDialogGo), 0);
    ASSERT_TRUE(logged("doc: runs table.insert"));
    ASSERT_EQ(xdotool("type --delay 30 'AfterDialog'"), 0);
    save(file);

    const std::string flat = read_back(file, "fodt");
    const std::string body = flat.substr(flat.find("<office:body>"));
    EXPECT_NE(body.find("AfterMenu"), std::string::npos) << body;
    EXPECT_NE(body.find("AfterDialog"), std::string::npos) << body;
}

TEST_F(MenusInTheWindow, ARightClickOnTheTextOpensTheDocumentsContextMenu) {
    start_with("context.fodt", "Helol world");
    // On the first word of the page's first line.
    ASSERT_EQ(click(kFirstWord, 3), 0);
    ASSERT_TRUE(logged("office: a Text menu"));
    ASSERT_TRUE(
        logged("context menu root/docs/shell/resize-border/content/app-shell/page/doc-menu: asked at"));
    // The tab keeps its title while the menu is open.
    EXPECT_TRUE(first_tab_labelled(shot("menus-context-en-light.png")));
}

TEST_F(MenusInTheWindow, ChoosingASpellingSuggestionInTheContextMenuReplacesTheMisspeltWord) {
    const fs::path file = start_with("spelling.fodt", "Helol world");
    // The engine checks the spelling of a loaded document when it is idle: on a busy machine a right click
    // can come first and find no suggestions, so the menu is closed and asked for again.
    ASSERT_TRUE(wait_for(
        [&] {
            const std::size_t asked = suggestion_counts(log()).size();
            if (click(kFirstWord, 3) != 0) return false;
            if (!wait_for([&] { return suggestion_counts(log()).size() > asked; }, 30s)) return false;
            if (suggestion_counts(log()).back() > 0) return true;
            xdotool("key Escape");
            return false;
        },
        120s))
        << log();
    // The menu is drawn a moment after it was made: a click before that lands on the page below the line
    // (the caret moves past "world") and the suggestion would then be applied to the wrong word. Picking
    // starts once its rows show (dark text where the page below the line is blank).
    ASSERT_TRUE(wait_for([&] {
        return greys(shot("vorn-doc-x11-spelling-menu.png"), kSecondSuggestion.x - 40,
                     kSecondSuggestion.y - 8, 80, 16)
                   .darkest < 0.5;
    })) << log();
    ASSERT_EQ(click(kSecondSuggestion), 0);
    ASSERT_TRUE(logged("doc: runs spell.apply")) << log();
    save(file);

    const std::string flat = read_back(file, "fodt");
    const std::string body = flat.substr(flat.find("<office:body>"));
    EXPECT_NE(body.find("Hello world"), std::string::npos) << body << "\n" << log();
    EXPECT_EQ(body.find("Helol"), std::string::npos) << body;
}

}  // namespace
