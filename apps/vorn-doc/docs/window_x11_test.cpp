// The word processor's window as a user starts and drives it, on a private X server with the real engine:
// a .docx opens in its own tab with its first page painted, Ctrl+W on an edited document asks before it
// closes, Ctrl+N offers the templates and makes an untitled tab, and a click on another tab or Ctrl+Tab
// brings that document forward. Screenshots of the whole window are kept under the build folder's
// screenshots/.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/child.hpp"
#include "support/files.hpp"
#include "support/wait.hpp"
#include "support/xvfb.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using vorn_test_support::read_file;
using vorn_test_support::screenshot_dir;
using vorn_test_support::TempDir;

// Most waits are on the engine, which starts in seconds on a loaded machine.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds deadline = 30s) {
    return vorn_test_support::wait_for(done, deadline);
}

// The 1100 × 720 window opens centred on the screen, at (90, 40).
constexpr const char* kScreen = "1280x800x24";
constexpr int kWindowX = 90, kWindowY = 40;

std::string run_text(const std::string& command) {
    std::string text;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
        ::pclose(pipe);
    }
    return text;
}

// The darkest and the lightest grey (0 to 1) inside a rectangle of the window in the screenshot.
struct Greys {
    double darkest = 1;
    double lightest = 0;
};
Greys greys(const fs::path& shot, int x, int y, int width, int height) {
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" +
                             std::to_string(kWindowX + x) + "+" + std::to_string(kWindowY + y);
    const std::string out = run_text("convert " + shot.string() + " -crop " + crop +
                                     " -colorspace Gray -format '%[fx:minima] %[fx:maxima]' info:");
    Greys g;
    if (std::sscanf(out.c_str(), "%lf %lf", &g.darkest, &g.lightest) != 2) return {};
    return g;
}

bool xdotool(const std::string& args) { return std::system(("xdotool " + args).c_str()) == 0; }

// Whether a window of the X server carries exactly this title.
bool titled(const std::string& title) { return xdotool("search --name '^" + title + "$' >/dev/null"); }

// The copy of the program one test drives, with its own data folder and documents.
class Running {
  public:
    Running(const std::vector<std::string>& documents, const std::vector<std::string>& env) {
        std::vector<std::string> args{VORN_DOC_PROGRAM};
        for (const auto& name : documents) {
            fs::copy_file(fs::path(VORN_DOCS_FIXTURES) / "quarterly.docx", dir_.path() / name);
            args.push_back((dir_.path() / name).string());
        }
        std::vector<std::string> vars{"XDG_DATA_HOME=" + dir_.path().string(), "VORN_NO_DIALOG=1",
                                      "VORN_SMOKE=hold", "VORN_REDUCE_MOTION=1"};
        vars.insert(vars.end(), env.begin(), env.end());
        doc_ = std::make_unique<vorn_test_support::Child>(args, vars);
    }

    std::string log() const { return read_file(dir_.path() / "VornOffice" / "vorn-doc" / "vorn.log"); }
    bool logged(const std::string& line) const { return log().find(line) != std::string::npos; }
    bool wait_logged(const std::string& line) {
        return wait_for([&] { return logged(line); });
    }
    std::string err() { return doc_->err_text(); }
    int wait_exit(std::chrono::milliseconds limit) { return doc_->wait(limit); }
    fs::path shot(const std::string& name) const {
        const fs::path path = screenshot_dir() / name;
        std::system(("import -window root " + path.string()).c_str());
        return path;
    }

  private:
    TempDir dir_;
    std::unique_ptr<vorn_test_support::Child> doc_;
};

// The document's white page with the dark heading on it, between the two side panes.
bool page_painted(const fs::path& shot) {
    const Greys page = greys(shot, 300, 200, 400, 60);
    return page.lightest > 0.99 && page.darkest < 0.3;
}

// Ctrl+N in the window showing quarterly.docx, until the new-document dialog covers the page below the
// title bar; the screenshot shows it open.
bool ctrl_n_shows_the_picker(Running& doc, const std::string& shot) {
    return doc.wait_logged("lok: first tile drawn") &&
           wait_for([] { return titled("quarterly.docx"); }, 5s) &&
           xdotool("search --name '^quarterly.docx$' windowfocus --sync") && xdotool("key ctrl+n") &&
           wait_for([&] { return !page_painted(doc.shot(shot)); }, 10s);
}

// The first tab, at the strip's left end.
const std::string kFirstTab = std::to_string(kWindowX + 60) + " " + std::to_string(kWindowY + 87);

TEST(VornDocWindow, ADocxOpensInItsNamedTabWithItsFirstPagePainted) {
    struct Case {
        std::vector<std::string> env;
        std::string shot;
    };
    const Case cases[] = {
        {{"VORN_LOCALE=en-US", "VORN_APPEARANCE=light"}, "vorn-doc-window-en-US-light.png"},
        {{"VORN_LOCALE=zh-CN", "VORN_APPEARANCE=dark"}, "vorn-doc-window-zh-CN-dark.png"},
    };
    for (const auto& c : cases) {
        Running doc({"quarterly.docx"}, c.env);
        ASSERT_TRUE(doc.wait_logged("opened quarterly.docx as tab 0")) << doc.err();
        ASSERT_TRUE(doc.wait_logged("lok: first tile drawn")) << doc.log();
        // The title follows the active tab, whose name is the file's.
        EXPECT_TRUE(wait_for([] { return titled("quarterly.docx"); }, 5s));
        fs::path shot;
        EXPECT_TRUE(wait_for([&] { return page_painted(shot = doc.shot(c.shot)); }, 10s)) << c.shot;
        // The counts were read from the engine for the status bar.
        EXPECT_TRUE(doc.wait_logged(".uno:WordCount served by the worker")) << doc.log();
    }
}

TEST(VornDocWindow, CtrlWOnAnEditedDocumentAsksBeforeItCloses) {
    Running doc({"quarterly.docx"}, {"VORN_LOCALE=en-US", "VORN_APPEARANCE=light"});
    ASSERT_TRUE(doc.wait_logged("lok: first tile drawn")) << doc.err();
    ASSERT_TRUE(wait_for([] { return titled("quarterly.docx"); }, 5s));
    // The X server has no window manager: the window is given the keyboard as one would give it. Typed
    // text goes into the document, which has the focus once its tab is shown.
    ASSERT_TRUE(xdotool("search --name '^quarterly.docx$' windowfocus --sync"));
    ASSERT_TRUE(xdotool("type --delay 20 'More words'"));
    ASSERT_TRUE(xdotool("key ctrl+w"));
    ASSERT_TRUE(doc.wait_logged("office: closing tab 0 asked, then Tab")) << doc.log();
    doc.shot("vorn-doc-window-unsaved-en-US-light.png");
    // Escape is the dialog's Cancel: the question goes and the document stays open.
    ASSERT_TRUE(wait_for(
        [&] {
            xdotool("key Escape");
            return wait_for([&] { return doc.logged("dialog office-unsaved: closed"); }, 1s);
        },
        10s))
        << doc.log();
    EXPECT_FALSE(doc.logged("office: closed quarterly.docx")) << doc.log();
    EXPECT_TRUE(titled("quarterly.docx"));
}

TEST(VornDocWindow, AClickOrCtrlTabBringsAnotherDocumentForward) {
    Running doc({"first.docx", "second.docx"}, {"VORN_LOCALE=en-US", "VORN_APPEARANCE=light"});
    ASSERT_TRUE(doc.wait_logged("opened second.docx as tab 1")) << doc.err();
    // The last file opened is in front.
    ASSERT_TRUE(wait_for([] { return titled("second.docx"); }, 10s));
    ASSERT_TRUE(xdotool("mousemove " + kFirstTab + " click 1"));
    ASSERT_TRUE(wait_for([] { return titled("first.docx"); }, 10s)) << doc.log();
    EXPECT_TRUE(doc.logged("editor tabs: select 0")) << doc.log();
    // The keys step through the strip from the document that has the keyboard, wrapping at its ends.
    ASSERT_TRUE(xdotool("search --name '^first.docx$' windowfocus --sync"));
    ASSERT_TRUE(xdotool("key ctrl+Tab"));
    EXPECT_TRUE(wait_for([] { return titled("second.docx"); }, 10s)) << doc.log();
    ASSERT_TRUE(xdotool("key ctrl+Tab"));
    EXPECT_TRUE(wait_for([] { return titled("first.docx"); }, 10s)) << doc.log();
    ASSERT_TRUE(xdotool("key ctrl+shift+Tab"));
    EXPECT_TRUE(wait_for([] { return titled("second.docx"); }, 10s)) << doc.log();
    EXPECT_TRUE(doc.logged("editor tabs: select 1")) << doc.log();
}

TEST(VornDocWindow, CtrlNShowsTheTemplatePickerAndEnterOpensAnUntitledTab) {
    Running doc({"quarterly.docx"}, {"VORN_LOCALE=en-US", "VORN_APPEARANCE=light"});
    ASSERT_TRUE(ctrl_n_shows_the_picker(doc, "vorn-doc-new-en-US-light.png")) << doc.log();
    ASSERT_TRUE(xdotool("key Return"));
    ASSERT_TRUE(doc.wait_logged("template picker: use 0")) << doc.log();
    EXPECT_TRUE(doc.wait_logged("dialog doc-new: closed")) << doc.log();
    EXPECT_TRUE(doc.wait_logged("opened Untitled 1 as tab 1")) << doc.log();
    // The new tab comes forward, and the strip keeps the first one.
    EXPECT_TRUE(wait_for([] { return titled("Untitled 1"); }, 10s)) << doc.log();
    ASSERT_TRUE(xdotool("mousemove " + kFirstTab + " click 1"));
    EXPECT_TRUE(wait_for([] { return titled("quarterly.docx"); }, 10s)) << doc.log();
}

TEST(VornDocWindow, EscapeClosesTheTemplatePickerWithoutANewTab) {
    Running doc({"quarterly.docx"}, {"VORN_LOCALE=en-US", "VORN_APPEARANCE=light"});
    ASSERT_TRUE(ctrl_n_shows_the_picker(doc, "vorn-doc-new-escape.png")) << doc.log();
    ASSERT_TRUE(xdotool("key Escape"));
    ASSERT_TRUE(doc.wait_logged("dialog doc-new: closed")) << doc.log();
    EXPECT_TRUE(wait_for([&] { return page_painted(doc.shot("vorn-doc-new-escape.png")); }, 10s));
    EXPECT_FALSE(doc.logged("template picker: use")) << doc.log();
    EXPECT_FALSE(doc.logged("as tab 1")) << doc.log();
}

TEST(VornDocWindow, ClosingTheWindowClosesItsTabsFirstToLastThenTheProgram) {
    Running doc({"first.docx", "second.docx"}, {"VORN_LOCALE=en-US", "VORN_APPEARANCE=light"});
    ASSERT_TRUE(doc.wait_logged("opened second.docx as tab 1")) << doc.err();
    ASSERT_TRUE(wait_for([] { return titled("second.docx"); }, 10s));
    // The title bar's close button, at the window's top right corner.
    const std::string close = std::to_string(kWindowX + 1069) + " " + std::to_string(kWindowY + 28);
    ASSERT_TRUE(xdotool("mousemove " + close + " click 1"));
    EXPECT_EQ(doc.wait_exit(30s), 0) << doc.log();
    const std::string log = doc.log();
    const auto first = log.find("office: closing tab 0 asked, then Window");
    const auto second = log.find("office: closing tab 1 asked, then Window");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
}

}  // namespace

int main(int argc, char** argv) { return vorn_test_support::run_tests_on_private_x(argc, argv, kScreen); }
