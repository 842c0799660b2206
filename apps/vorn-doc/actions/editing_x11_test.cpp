// The running program driven by real key and mouse events on a private X server: a paragraph typed into a
// .docx, a word made bold with Ctrl+B, undone and redone, saved with Ctrl+S; and Save As run from the
// command palette. Each result is read back from the written file by an engine of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vorn-doc/tests/running_window.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace vorn_doc::testing;
using vorn_test_support::read_file;

class EditingInTheWindow : public RunningWindow {};

TEST_F(EditingInTheWindow, ATypedParagraphWithABoldWordSurvivesUndoRedoAndCtrlS) {
    const fs::path file = make_document("notes.docx", "Start");
    start_with(file);
    ASSERT_EQ(xdotool("key --delay 40 ctrl+End Return"), 0);
    ASSERT_EQ(xdotool("type --delay 30 'Hello bold world'"), 0);
    // The last word selected and made bold; the bold undone and done again.
    ASSERT_EQ(xdotool("key --delay 80 ctrl+shift+Left ctrl+b ctrl+z ctrl+y ctrl+s"), 0);
    ASSERT_TRUE(wait_for([&] { return logs("office: saved " + file.string()); }, 120s))
        << read_file(log_path());
    program_->kill_hard();
    program_.reset();

    const std::string text = read_back(file, "txt");
    EXPECT_NE(text.find("Start"), std::string::npos) << text;
    EXPECT_NE(text.find("Hello bold world"), std::string::npos) << text;
    const std::string flat = read_back(file, "fodt");
    const auto word = flat.find(">world</text:span>");
    ASSERT_NE(word, std::string::npos) << flat.substr(flat.find("<office:body>"));
    // The run's style is bold; "Hello bold " before it is not in the run.
    const auto open = flat.rfind("<text:span text:style-name=\"", word);
    ASSERT_NE(open, std::string::npos);
    const auto name_at = open + 28;
    const std::string style = flat.substr(name_at, flat.find('"', name_at) - name_at);
    const auto def = flat.find("<style:style style:name=\"" + style + "\"");
    ASSERT_NE(def, std::string::npos) << style;
    const std::string props = flat.substr(def, flat.find("</style:style>", def) - def);
    EXPECT_NE(props.find("fo:font-weight=\"bold\""), std::string::npos) << props;
}

TEST_F(EditingInTheWindow, TheCommandPaletteRunsSaveAs) {
    const fs::path file = make_document("draft.docx", "Palette text");
    start_with(file);
    ASSERT_EQ(xdotool("key --delay 80 ctrl+shift+p"), 0);
    ASSERT_EQ(xdotool("type --delay 30 'Save As'"), 0);
    ASSERT_EQ(xdotool("key --delay 200 Return"), 0);
    // The save panel is a window of its own: it takes the keyboard, its name field the new path.
    const fs::path copy = dir_.path() / "copy.odt";
    ASSERT_EQ(xdotool("search --sync --onlyvisible --name 'Save' windowfocus --sync"), 0);
    ASSERT_EQ(xdotool("key --delay 80 ctrl+a"), 0);
    ASSERT_EQ(xdotool("type --delay 20 '" + copy.string() + "'"), 0);
    ASSERT_EQ(xdotool("key --delay 80 Return"), 0);
    ASSERT_TRUE(wait_for([&] { return logs("office: saved " + copy.string()); }, 120s))
        << read_file(log_path());
    EXPECT_NE(read_back(copy, "txt").find("Palette text"), std::string::npos);
}

}  // namespace
