// Where the keyboard and the mouse are once an overlay, a file panel or a side-pane control is done, in the
// running program on a private X server driven by real key and mouse events: after the command palette the
// mouse opens menus and places the caret; Ctrl+F and Tools ▸ Find and Replace put typing into the find
// field; the window's own shortcuts work right after a file panel closed; typing goes on in the page after a
// properties-pane control. What was typed is read back from the saved file by an engine of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-doc/tests/running_window.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace vorn_doc::testing;

// Window positions of what the tests click or look at.
constexpr Spot kFileTitle{94, 59}, kToolsTitle{294, 59};
constexpr Spot kFileMenuProbe{150, 93};  // inside the open File menu, beside its first row's text
constexpr Spot kFindRow{415, 93};        // Tools ▸ Find and Replace, right of its text
constexpr Spot kBesidePalette{60, 600};  // the scrim over the navigator, outside the palette's panel
constexpr Spot kFirstLineEnd{700, 208};  // right of the first paragraph's end
// The properties pane: the font and size boxes and the B toggle, or the table's Rows ▸ Insert Below.
constexpr Spot kFontBox{995, 147}, kSizeBox{995, 175}, kBold{923, 203}, kInsertBelow{962, 181};

// A flat ODF text of the paragraphs, after a one-row table of the cells when there are any.
std::string flat_document(const std::vector<std::string>& paragraphs, const std::vector<std::string>& cells) {
    std::string body;
    if (!cells.empty()) {
        body += "<table:table table:name=\"T1\"><table:table-column table:number-columns-repeated=\"" +
                std::to_string(cells.size()) + "\"/><table:table-row>";
        for (const auto& cell : cells)
            body += "<table:table-cell office:value-type=\"string\"><text:p>" + cell +
                    "</text:p></table:table-cell>";
        body += "</table:table-row></table:table>";
    }
    for (const auto& p : paragraphs) body += "<text:p>" + p + "</text:p>";
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
           R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
           R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.3")"
           R"( office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)" +
           body + "</office:text></office:body></office:document>";
}

class FocusInTheWindow : public RunningWindow {
  protected:
    fs::path document(const std::string& name, const std::vector<std::string>& paragraphs,
                      const std::vector<std::string>& cells = {}) {
        const fs::path path = dir_.path() / name;
        vorn_test_support::write_file(path, flat_document(paragraphs, cells));
        return path;
    }
    void start(const fs::path& file) {
        start_with(file, {"VORN_APPEARANCE=light", "VORN_REDUCE_MOTION=1"});
        ASSERT_TRUE(logged("lok: first tile drawn"));
    }
    // Ctrl+Shift+P until the palette's scrim darkens the window beside its panel.
    ::testing::AssertionResult palette_opens(const std::string& calm) {
        if (xdotool("key ctrl+shift+p") != 0) return ::testing::AssertionFailure() << "xdotool";
        if (wait_for([&] { return pixel(kBesidePalette) != calm; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no palette over the window";
    }
};

TEST_F(FocusInTheWindow, AfterThePaletteClosesTheMouseOpensMenusAndPlacesTheCaret) {
    const fs::path file = document("palette.fodt", {"First line", "Second line"});
    start(file);
    const std::string calm = pixel(kBesidePalette);
    for (const std::string how : {"Escape", "a click beside it", "Enter on Save"}) {
        const std::size_t handed = count_of(log(), "focus: handed back after an overlay");
        ASSERT_TRUE(palette_opens(calm)) << how;
        if (how == "Escape") {
            ASSERT_EQ(xdotool("key Escape"), 0);
        } else if (how == "a click beside it") {
            ASSERT_EQ(click(kBesidePalette), 0);
        } else {
            ASSERT_EQ(xdotool("type --delay 30 Save"), 0);
            ASSERT_EQ(xdotool("key --delay 100 Return"), 0);
            ASSERT_TRUE(logged("office: saved " + file.string())) << how;
        }
        ASSERT_TRUE(wait_for([&] { return count_of(log(), "focus: handed back after an overlay") > handed; }))
            << how << "\n"
            << log();
        ASSERT_TRUE(wait_for([&] { return pixel(kBesidePalette) == calm; })) << how;
        // A click on the menu bar opens the File menu; Escape closes it again.
        const std::string before = pixel(kFileMenuProbe);
        const std::size_t closed = count_of(log(), "menu menu-bar: closed");
        ASSERT_EQ(click(kFileTitle), 0);
        EXPECT_TRUE(wait_for([&] { return pixel(kFileMenuProbe) != before; })) << how;
        shot("focus-file-menu-after-palette.png");
        ASSERT_EQ(xdotool("key Escape"), 0);
        ASSERT_TRUE(wait_for([&] { return count_of(log(), "menu menu-bar: closed") > closed; }))
            << how << "\n"
            << log();
    }
    // A click in the text puts the caret there: the typing lands at the first line's end.
    ASSERT_EQ(click(kFirstLineEnd), 0);
    ASSERT_EQ(xdotool("type --delay 30 Typed"), 0);
    const std::string text = saved_text(file);
    EXPECT_NE(text.find("First lineTyped"), std::string::npos) << text;
    EXPECT_NE(text.find("Second line"), std::string::npos) << text;
}

TEST_F(FocusInTheWindow, CtrlFAndTheToolsMenuPutTypingIntoTheFindField) {
    const fs::path file = document("find.fodt", {"Needle in the hay"});
    start(file);
    for (const std::string how : {"Ctrl+F", "Tools menu"}) {
        if (how == "Ctrl+F") {
            ASSERT_EQ(xdotool("key ctrl+f"), 0);
        } else {
            const std::string before = pixel(kFindRow);
            ASSERT_EQ(click(kToolsTitle), 0);
            ASSERT_TRUE(wait_for([&] { return pixel(kFindRow) != before; })) << how;
            ASSERT_EQ(click(kFindRow), 0);
            ASSERT_TRUE(logged("menu: Find and Replace")) << how;
        }
        // The word goes to the query, whose search counts it in the page.
        const std::size_t counted = count_of(log(), "vorn-doc: 1 matches");
        ASSERT_EQ(xdotool("type --delay 60 hay"), 0);
        EXPECT_TRUE(wait_for([&] { return count_of(log(), "vorn-doc: 1 matches") > counted; })) << how << "\n"
                                                                                                << log();
        shot("focus-find-" + std::string(how == "Ctrl+F" ? "key" : "menu") + ".png");
        // Escape closes the bar, and typing goes on in the page.
        ASSERT_EQ(xdotool("key --delay 100 Escape End"), 0);
    }
    ASSERT_EQ(xdotool("type --delay 30 ' stack'"), 0);
    // The page holds what was typed into it and no word meant for the query.
    const std::string text = saved_text(file);
    EXPECT_NE(text.find("Needle in the hay stack"), std::string::npos) << text;
    EXPECT_EQ(count_of(text, "hay"), 1u) << text;
}

TEST_F(FocusInTheWindow, TheWindowsShortcutsWorkRightAfterAFilePanelClosed) {
    const fs::path file = document("panels.fodt", {"Panel text"});
    const fs::path other = document("other.fodt", {"Other text"});
    const fs::path copy = dir_.path() / "copy.odt";
    start(file);
    const std::string calm = pixel(kBesidePalette);
    // A cancelled open panel, then Ctrl+Shift+P shows the palette.
    ASSERT_EQ(xdotool("key ctrl+o"), 0);
    ASSERT_EQ(xdotool("search --sync --onlyvisible --name '^Open$' windowfocus --sync"), 0);
    ASSERT_EQ(xdotool("key --delay 80 Escape"), 0);
    ASSERT_TRUE(logged("office: the file panel was cancelled"));
    ASSERT_TRUE(palette_opens(calm));
    ASSERT_EQ(xdotool("key Escape"), 0);
    ASSERT_TRUE(wait_for([&] { return pixel(kBesidePalette) == calm; }));
    // A name saved in the save panel, then Ctrl+E asks for the export dialog.
    ASSERT_EQ(xdotool("key ctrl+shift+s"), 0);
    ASSERT_EQ(xdotool("search --sync --onlyvisible --name 'Save' windowfocus --sync"), 0);
    ASSERT_EQ(xdotool("key --delay 80 ctrl+a"), 0);
    ASSERT_EQ(xdotool("type --delay 20 '" + copy.string() + "'"), 0);
    ASSERT_EQ(xdotool("key --delay 80 Return"), 0);
    ASSERT_TRUE(logged("office: saved " + copy.string(), 120s));
    const std::size_t closed = count_of(log(), ": closed");
    ASSERT_EQ(xdotool("key ctrl+e"), 0);
    ASSERT_TRUE(wait_for([&] { return pixel(kBesidePalette) != calm; }));
    shot("focus-export-after-save-panel.png");
    ASSERT_EQ(xdotool("key Escape"), 0);
    ASSERT_TRUE(wait_for([&] { return count_of(log(), ": closed") > closed; })) << log();
    // A file chosen in the open panel, then Ctrl+F opens the find bar over it.
    ASSERT_EQ(xdotool("key ctrl+o"), 0);
    ASSERT_EQ(xdotool("search --sync --onlyvisible --name '^Open$' windowfocus --sync"), 0);
    ASSERT_EQ(xdotool("type --delay 20 '" + other.string() + "'"), 0);
    ASSERT_EQ(xdotool("key --delay 80 Return"), 0);
    ASSERT_TRUE(logged("opened other.fodt as tab 1", 120s));
    ASSERT_EQ(xdotool("key ctrl+f"), 0);
    ASSERT_EQ(xdotool("type --delay 60 Other"), 0);
    EXPECT_TRUE(logged("vorn-doc: 1 matches"));
    ASSERT_EQ(xdotool("key --delay 100 Escape"), 0);
    // Nothing reached the documents, so Ctrl+Q quits at once.
    ASSERT_EQ(xdotool("key ctrl+q"), 0);
    EXPECT_EQ(program_->wait(60s), 0) << log();
    program_.reset();
    const std::string text = read_back(copy, "txt");
    EXPECT_NE(text.find("Panel text"), std::string::npos) << text;
}

TEST_F(FocusInTheWindow, TypingGoesOnInThePageAfterAPropertiesPaneControl) {
    const fs::path file = document("pane.fodt", {"End"}, {"A1", "B1"});
    start(file);
    // The caret in the first cell: the table's section leads the pane, where the font and size boxes were.
    auto table_shown = [this] { return greys(shot("focus-pane.png"), 1060, 140, 1, 50).lightest < 0.999; };
    ASSERT_EQ(xdotool("key ctrl+Home"), 0);
    ASSERT_TRUE(wait_for(table_shown, 30s));
    ASSERT_EQ(click(kInsertBelow), 0);
    ASSERT_TRUE(logged("lok-worker: ran table.row_below"));
    ASSERT_EQ(xdotool("type --delay 30 Cell"), 0);
    // At the end of the paragraph below the table: the B toggle, a size from the size list by Enter, a font
    // name typed into the font box and Enter, and Escape in the font box with its list open, each followed
    // by typing.
    ASSERT_EQ(xdotool("key --delay 100 Down Down End"), 0);
    ASSERT_TRUE(wait_for([&] { return !table_shown(); }, 30s));
    ASSERT_EQ(click(kBold), 0);
    ASSERT_TRUE(logged("lok-worker: ran format.bold"));
    ASSERT_EQ(xdotool("type --delay 30 Bold"), 0);
    ASSERT_EQ(click(kSizeBox), 0);
    ASSERT_EQ(xdotool("key --delay 150 Down Return"), 0);
    ASSERT_TRUE(logged("lok-worker: ran format.size"));
    ASSERT_EQ(xdotool("type --delay 30 Big"), 0);
    ASSERT_EQ(click(kFontBox), 0);
    ASSERT_EQ(xdotool("key --delay 150 ctrl+a"), 0);
    ASSERT_EQ(xdotool("type --delay 30 'DejaVu Sans'"), 0);
    ASSERT_EQ(xdotool("key --delay 150 Return"), 0);
    ASSERT_TRUE(logged("lok-worker: ran format.font"));
    ASSERT_EQ(xdotool("type --delay 30 Sans"), 0);
    ASSERT_EQ(click(kFontBox), 0);
    ASSERT_EQ(xdotool("key --delay 150 Escape"), 0);
    ASSERT_EQ(xdotool("type --delay 30 Tail"), 0);
    shot("focus-pane-typed.png");
    const std::string text = saved_text(file);
    EXPECT_NE(text.find("CellA1"), std::string::npos) << text;
    EXPECT_NE(text.find("EndBoldBigSansTail"), std::string::npos) << text;
}

}  // namespace
