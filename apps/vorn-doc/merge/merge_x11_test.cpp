// Mail merge in the running program on a private X server, driven by real clicks and keys: the pane opened
// from the Tools menu, a CSV of three records chosen in the file panel, fields typed into the template
// from their chips, record 2 previewed in its own tab, and the files of every record generated as DOCX and
// PDF, read back by an engine of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vorn-doc/output/output_checks.hpp"
#include "vorn-doc/tests/running_window.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace vorn_doc::testing;
using vorn_test_support::read_file;

// Points of the window: the Tools menu and its Mail Merge row, and the pane's controls once it holds the
// two-field data (the right pane at its default width).
constexpr int kToolsX = 294, kToolsY = 59, kMergeRowX = 340, kMergeRowY = 121;
constexpr int kNameX = 936, kCityX = 989, kFieldsY = 206;
constexpr int kRecordUpX = 979, kRecordUpY = 229, kPreviewX = 1042, kPreviewY = 237;
constexpr int kPdfX = 994, kFormatY = 269, kGenerateX = 957, kGenerateY = 305;

class MergeInTheWindow : public RunningWindow {
  protected:
    void click(int x, int y) { ASSERT_EQ(xdotool("mousemove " + at(x, y) + " click 1"), 0); }
    // The desktop's file panel is a window of its own; its name field takes the path.
    void answer_panel(const char* title, const fs::path& path) {
        ASSERT_TRUE(wait_for(
            [&] {
                return xdotool(std::string("search --onlyvisible --name '") + title + "' >/dev/null") == 0;
            },
            30s));
        ASSERT_EQ(
            xdotool(std::string("search --sync --onlyvisible --name '") + title + "' windowfocus --sync"), 0);
        // Whatever the panel put into the field (the folder it opened in) gives way to the path.
        ASSERT_EQ(xdotool("key --delay 80 ctrl+a"), 0);
        ASSERT_EQ(xdotool("type --delay 20 '" + path.string() + "'"), 0);
        ASSERT_EQ(xdotool("key Return"), 0);
        ASSERT_TRUE(wait_for(
            [&] {
                return xdotool(std::string("search --onlyvisible --name '") + title + "' >/dev/null") != 0;
            },
            30s));
    }
    // The pane from the Tools menu, which asks for the data at once: the CSV chosen in the file panel.
    void open_pane_with(const fs::path& csv) {
        click(kToolsX, kToolsY);
        click(kMergeRowX, kMergeRowY);
        answer_panel("Open", csv);
        ASSERT_TRUE(wait_for([&] { return logs("doc: merge data has 3 rows"); }, 30s))
            << read_file(log_path());
    }
    // Whether the screen shows more than one colour in the rectangle of the window (a control drawn there).
    bool drawn_at(int x, int y, int w, int h) {
        const fs::path crop = dir_.path() / "crop.txt";
        const std::string geometry = std::to_string(w) + "x" + std::to_string(h) + "+" +
                                     std::to_string(kWindowX + x) + "+" + std::to_string(kWindowY + y);
        std::system(("import -window root -crop " + geometry +
                     " -format '%[fx:standard_deviation]' info: > '" + crop.string() + "' 2>/dev/null")
                        .c_str());
        return std::atof(read_file(crop).c_str()) > 0.02;
    }
    fs::path people() {
        const fs::path csv = dir_.path() / "people.csv";
        vorn_test_support::write_file(csv, "Name,City\nAnn,Oslo\nBo,\"Rome, Italy\"\nCy,Lima\n");
        return csv;
    }
};

TEST_F(MergeInTheWindow, ChipsFillTheTemplateRecordTwoIsPreviewedAndEveryRecordIsWrittenAsDocxAndPdf) {
    start_with(make_document("letter.odt", "Letter"));
    open_pane_with(people());
    // No window manager here: the program itself gives its window the keys back once the panel has gone,
    // and keys typed before that reach no window.
    ASSERT_TRUE(
        wait_for([] { return run_text("xdotool getwindowfocus getwindowname") == "letter.odt\n"; }, 30s));
    // A click below the text gives the page the keyboard back with the cursor at the text's end; the chips
    // type where the cursor is, between typed words.
    click(450, 300);
    ASSERT_EQ(xdotool("type --delay 30 ' to '"), 0);
    click(kNameX, kFieldsY);
    ASSERT_EQ(xdotool("type --delay 30 ' of '"), 0);
    click(kCityX, kFieldsY);

    click(kRecordUpX, kRecordUpY);
    click(kPreviewX, kPreviewY);
    ASSERT_TRUE(wait_for([&] { return logs("doc: previewing merge record 2"); }, 60s))
        << read_file(log_path());
    ASSERT_TRUE(wait_for([&] { return logs("vorn-doc: opened Untitled 1 as tab 1"); }, 60s));

    const char* lines[] = {"Letter to Ann of Oslo", "Letter to Bo of Rome, Italy", "Letter to Cy of Lima"};
    const fs::path docx = dir_.path() / "docx";
    fs::create_directories(docx);
    // The pane is drawn again for the preview tab that came forward: a click before that finds no button,
    // so it is tried again until the folder panel shows.
    ASSERT_TRUE(wait_for(
        [&] {
            click(kGenerateX, kGenerateY);
            return wait_for(
                [&] { return xdotool("search --onlyvisible --name 'Find Directory' >/dev/null") == 0; }, 5s);
        },
        60s))
        << read_file(log_path());
    answer_panel("Find Directory", docx);
    ASSERT_TRUE(wait_for([&] { return logs("Wrote 3 files to " + docx.string()); }, 120s))
        << read_file(log_path());
    // The preview tab, filled by now, beside the pane.
    shot("vorn-doc-merge-window-light.png");

    const fs::path pdf = dir_.path() / "pdf";
    fs::create_directories(pdf);
    click(kPdfX, kFormatY);
    click(kGenerateX, kGenerateY);
    answer_panel("Find Directory", pdf);
    ASSERT_TRUE(wait_for([&] { return logs("Wrote 3 files to " + pdf.string()); }, 120s))
        << read_file(log_path());
    program_->kill_hard();
    program_.reset();

    for (int n = 1; n <= 3; ++n) {
        const std::string name = "letter " + std::to_string(n);
        const std::string text = read_back(docx / (name + ".docx"), "txt");
        EXPECT_NE(text.find(lines[n - 1]), std::string::npos) << text;
        const std::string printed = vorn_doc::output::testing::pdf_text(pdf / (name + ".pdf"));
        EXPECT_NE(printed.find(lines[n - 1]), std::string::npos) << printed;
    }
}

TEST_F(MergeInTheWindow, ThePaneWithItsDataDrawsInTheDark) {
    start_with(make_document("letter.odt", "Letter"), {"VORN_APPEARANCE=dark"});
    open_pane_with(people());
    // The output row makes room for the generate button on its second line.
    ASSERT_TRUE(wait_for([&] { return drawn_at(kGenerateX - 40, kGenerateY - 10, 80, 20); }, 30s));
    shot("vorn-doc-merge-window-dark.png");
}

}  // namespace
