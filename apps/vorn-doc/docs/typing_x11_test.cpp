// What a person types reaches the document the window shows, on a private X server with the real engine:
// keys typed while a document is still opening, and typing right after a second start handed a file over.
// Each result is read back from the saved file by an engine of the test's own.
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
        if (!up) return ::testing::AssertionFailure() << "no window\n" << log();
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
    shot("vorn-doc-typed-while-a-file-failed-dark.png");
    ASSERT_TRUE(saved(a));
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
    shot("vorn-doc-typed-after-a-hand-over.png");
    ASSERT_TRUE(saved(b));
    // The first document has none of it.
    ASSERT_EQ(xdotool("key ctrl+Tab"), 0);
    ASSERT_TRUE(wait_for([] { return titled("a.docx"); }));
    ASSERT_TRUE(saved(a));
    program_->kill_hard();
    program_.reset();
    EXPECT_EQ(saved_paragraphs(b), std::vector<std::string>{"CCC333 DDD444Bravo text"});
    EXPECT_EQ(saved_paragraphs(a), std::vector<std::string>{"Alpha text"});
}

}  // namespace

int main(int argc, char** argv) { return run_on_private_x(argc, argv); }
