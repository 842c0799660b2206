// What a person types and pastes reaches the document the window shows, on a private X server with the
// real engine: keys typed while a document is still opening, typing right after a second start handed a
// file over, and a word copied (or cut) and pasted inside a paragraph. Each result is read back from the
// saved file by an engine of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "vorn-doc/tests/running_window.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace vorn_doc::testing;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // The engine's text export may begin with a byte order mark.
    if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF")) lines.front().erase(0, 3);
    return lines;
}

class TypingInTheWindow : public RunningWindow {
  protected:
    // A document of the paragraphs, in the format of the name's extension.
    fs::path paragraphs_document(const std::string& name, const std::vector<std::string>& paragraphs) {
        std::string body;
        for (std::size_t i = 0; i < paragraphs.size(); ++i)
            body += (i ? "</text:p><text:p>" : "") + paragraphs[i];
        return make_document(name, body);
    }
    // The saved file's paragraphs.
    std::vector<std::string> saved_paragraphs(const fs::path& file) {
        return lines_of(read_back(file, "txt"));
    }
    // The window is on screen, still without a document, and the pointer over it: X gives it the keys.
    ::testing::AssertionResult window_up_without_a_document() {
        const bool up =
            wait_for([] { return xdotool("search --onlyvisible --name '^VornDoc$' >/dev/null") == 0; }, 120s);
        if (!up) return ::testing::AssertionFailure() << "no window\n" << log() << program_->err_text();
        if (xdotool("mousemove " + at(450, 300)) != 0) return ::testing::AssertionFailure() << "no pointer";
        return ::testing::AssertionSuccess();
    }
    // Ctrl+S on the document shown, and the save done.
    ::testing::AssertionResult saved(const fs::path& file) {
        if (xdotool("key ctrl+s") != 0) return ::testing::AssertionFailure() << "no key";
        return logged("office: saved " + file.string(), 120s);
    }
};

TEST_F(TypingInTheWindow, KeysTypedWhileTheDocumentOpensReachItInOrderOnceItIsOpen) {
    struct Case {
        std::string name;
        std::size_t lines;
    };
    // Some 50 lines a page: the long document has a hundred pages.
    for (const Case& c : {Case{"small.docx", 1}, Case{"long.docx", 5000}}) {
        std::vector<std::string> paragraphs{"Start"};
        for (std::size_t i = 1; i < c.lines; ++i) paragraphs.push_back("Line " + std::to_string(i));
        const fs::path file = paragraphs_document(c.name, paragraphs);
        launch({file}, {"VORN_APPEARANCE=light"});
        ASSERT_TRUE(window_up_without_a_document());
        ASSERT_EQ(xdotool("type --delay 30 'Early words, '"), 0);
        ASSERT_EQ(xdotool("key --delay 30 ctrl+b"), 0);
        ASSERT_EQ(xdotool("type --delay 30 'bold'"), 0);
        const bool typed_while_opening = !logs("opened " + c.name);
        shot("vorn-doc-typing-while-opening-" + c.name + ".png");
        ASSERT_TRUE(logged("vorn-doc: opened " + c.name + " as tab 0", 120s));
        ASSERT_TRUE(typed_while_opening) << c.name << " opened before the typing ended";
        ASSERT_TRUE(saved(file));
        shot("vorn-doc-typed-while-opening-" + c.name + ".png");
        program_->kill_hard();
        program_.reset();

        paragraphs.front() = "Early words, boldStart";
        EXPECT_EQ(saved_paragraphs(file), paragraphs) << c.name;
        // Ctrl+B reached the document between the words, as typed (the engine makes the word at the caret
        // bold with what follows).
        const std::string flat = read_back(file, "fodt");
        const auto bold = flat.find("Early words, <text:span text:style-name=\"T1\">bold");
        EXPECT_NE(bold, std::string::npos) << flat.substr(flat.find("<office:body>"), 600);
        fs::remove_all(dir_.path() / "data");
    }
}

TEST_F(TypingInTheWindow, KeysTypedWhileAFileFailsToOpenAreDroppedWithItsErrorAndNothingElseChanges) {
    const fs::path a = paragraphs_document("a.docx", {"Alpha text"});
    const fs::path broken = dir_.path() / "broken.docx";
    vorn_test_support::write_file(broken, std::string("PK\x03\x04", 4) + "not a real package");
    // The last file comes forward as "Opening broken.docx…" while the first one opens behind it.
    launch({a, broken}, {"VORN_APPEARANCE=dark"});
    ASSERT_TRUE(window_up_without_a_document());
    ASSERT_EQ(xdotool("type --delay 30 'lost keys'"), 0);
    const bool typed_while_opening = !logs("did not open");
    ASSERT_TRUE(logged("vorn-doc: " + broken.string() + " did not open: ", 120s));
    ASSERT_TRUE(typed_while_opening) << "the open failed before the typing ended";
    ASSERT_TRUE(logged("office: 9 keys typed while tab 1 opened are dropped"));
    // The window shows the document that did open, which the keys did not touch.
    ASSERT_TRUE(wait_for([] { return titled("a.docx"); }));
    ASSERT_TRUE(saved(a));
    shot("vorn-doc-typed-while-a-file-failed-dark.png");
    program_->kill_hard();
    program_.reset();
    EXPECT_EQ(saved_paragraphs(a), std::vector<std::string>{"Alpha text"});
}

TEST_F(TypingInTheWindow, TypingRightAfterASecondStartHandedAFileOverGoesToThatFile) {
    const fs::path a = paragraphs_document("a.docx", {"Alpha text"});
    const fs::path b = paragraphs_document("b.docx", {"Bravo text"});
    start_with(a, {"VORN_APPEARANCE=light"});
    ASSERT_TRUE(logged("lok: first tile drawn"));
    ASSERT_EQ(start_again({b}), 0);
    ASSERT_EQ(xdotool("type --delay 30 'CCC333 DDD444'"), 0);
    ASSERT_TRUE(logged("vorn-doc: opened b.docx as tab 1"));
    ASSERT_TRUE(wait_for([] { return titled("b.docx"); }));
    ASSERT_TRUE(saved(b));
    shot("vorn-doc-typed-after-a-hand-over.png");
    // The first document has none of it.
    ASSERT_EQ(xdotool("key ctrl+Tab"), 0);
    ASSERT_TRUE(wait_for([] { return titled("a.docx"); }));
    ASSERT_TRUE(saved(a));
    program_->kill_hard();
    program_.reset();
    EXPECT_EQ(saved_paragraphs(b), std::vector<std::string>{"CCC333 DDD444Bravo text"});
    EXPECT_EQ(saved_paragraphs(a), std::vector<std::string>{"Alpha text"});
}

TEST_F(TypingInTheWindow, AWordCopiedOrCutAndPastedInsideAParagraphAddsNoParagraph) {
    const std::vector<std::string> before{"alpha bravo charlie", "Line two."};
    // "bravo" made bold and taken with the key; the caret then goes after "Line " or to the end of line 2.
    const std::string take =
        "ctrl+Home Right Right Right Right Right Right shift+Right shift+Right shift+Right "
        "shift+Right shift+Right ctrl+b ";
    const std::string mid = "ctrl+Home Down Home Right Right Right Right Right";
    const std::string end = "ctrl+Home Down End";
    struct Case {
        const char* name;
        const char* shot;
        std::string keys;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"copy, pasted inside", "inside", take + "ctrl+c " + mid, {"alpha bravo charlie", "Line bravotwo."}},
        {"copy, pasted at the end",
         "at-the-end",
         take + "ctrl+c " + end,
         {"alpha bravo charlie", "Line two.bravo"}},
        // The engine takes one of the spaces around a word it cuts.
        {"cut, pasted inside", "cut-inside", take + "ctrl+x " + mid, {"alpha charlie", "Line bravotwo."}},
    };
    for (const Case& c : cases) {
        const fs::path file = paragraphs_document("paste.docx", before);
        start_with(file, {"VORN_APPEARANCE=light"});
        ASSERT_TRUE(logged("lok: first tile drawn"));
        ASSERT_EQ(xdotool("key --delay 60 " + c.keys), 0);
        ASSERT_TRUE(logged("clipboard: wrote html")) << c.name;
        ASSERT_EQ(xdotool("key ctrl+v"), 0);
        ASSERT_TRUE(logged("lok-worker: pasted text/html")) << c.name;
        ASSERT_TRUE(saved(file));
        shot(std::string("vorn-doc-pasted-") + c.shot + ".png");
        program_->kill_hard();
        program_.reset();
        EXPECT_EQ(saved_paragraphs(file), c.after) << c.name;
        // The word keeps its bold where it went.
        const std::string flat = read_back(file, "fodt");
        EXPECT_NE(flat.find(c.after[1].starts_with("Line bravo") ? "Line <text:span" : ".<text:span"),
                  std::string::npos)
            << c.name << flat.substr(flat.find("<office:body>"), 600);
        fs::remove_all(dir_.path() / "data");
    }
}

TEST_F(TypingInTheWindow, AWordCopiedInOneTabPastesInsideAParagraphOfAnother) {
    const fs::path from = paragraphs_document("from.docx", {"alpha bravo charlie"});
    const fs::path to = paragraphs_document("to.docx", {"Line two.", "Last line."});
    start_with({from, to}, {"VORN_APPEARANCE=dark"});
    ASSERT_TRUE(logged("vorn-doc: opened to.docx as tab 1"));
    ASSERT_TRUE(wait_for([] { return titled("to.docx"); }));
    ASSERT_EQ(xdotool("key ctrl+Tab"), 0);
    ASSERT_TRUE(wait_for([] { return titled("from.docx"); }));
    ASSERT_EQ(xdotool("key --delay 60 ctrl+Home Right Right Right Right Right Right shift+Right shift+Right "
                      "shift+Right shift+Right shift+Right ctrl+c"),
              0);
    ASSERT_TRUE(logged("clipboard: wrote html"));
    ASSERT_EQ(xdotool("key ctrl+Tab"), 0);
    ASSERT_TRUE(wait_for([] { return titled("to.docx"); }));
    ASSERT_EQ(xdotool("key --delay 60 ctrl+Home Right Right Right Right Right ctrl+v"), 0);
    ASSERT_TRUE(logged("lok-worker: pasted text/html"));
    ASSERT_TRUE(saved(to));
    shot("vorn-doc-pasted-from-another-tab-dark.png");
    program_->kill_hard();
    program_.reset();
    EXPECT_EQ(saved_paragraphs(to), (std::vector<std::string>{"Line bravotwo.", "Last line."}));
}

}  // namespace
