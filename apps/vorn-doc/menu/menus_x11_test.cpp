// The window's menus driven by real mouse and key events on a private X server: the Insert menu adds a page
// break, a table and a comment; the Review menu turns change tracking on so that typed text is tracked; a
// right click opens the document's context menu; after a menu entry or its dialog, typing goes on into the
// document. Results are read back from the saved file by an engine of
// the test's own; screenshots of the open menus go to the build's screenshots folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child.hpp"
#include "support/files.hpp"
#include "support/xvfb.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-office/files/copies.hpp"
#include "vorn-office/tests/flat_text.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using vorn_test_support::read_file;
using vorn_test_support::TempDir;

// The 1100 × 720 window opens centred at (90, 40) on this screen.
constexpr const char* kScreen = "1280x800x24";
constexpr int kWindowX = 90, kWindowY = 40;

// Window positions of what the tests click: the menu titles, the rows of an open menu, the page.
struct Spot {
    int x, y;
};
constexpr Spot kInsertTitle{185, 59}, kReviewTitle{240, 59};
constexpr Spot kFirstRow{215, 93};    // Table… / Comment…
constexpr Spot kFourthRow{227, 158};  // Page Break / Track Changes, after one separator
constexpr Spot kDialogGo{714, 424};   // the table dialog's Insert
constexpr Spot kPage{450, 300};
constexpr Spot kMenuProbe{300, 93};  // inside an open Insert or Review menu, beside its first row's text
constexpr Spot kFirstWord{340, 208};
constexpr Spot kSecondSuggestion{388, 253};  // "Hello", in the context menu opened on kFirstWord

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds deadline = 30s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

int xdotool(const std::string& args) { return std::system(("xdotool " + args).c_str()); }

int click(Spot s, int button = 1) {
    return xdotool("mousemove " + std::to_string(kWindowX + s.x) + " " + std::to_string(kWindowY + s.y) +
                   " click " + std::to_string(button));
}

// The screen's colour at a window position, as ImageMagick writes it.
std::string pixel(Spot s) {
    const std::string command = "import -window root -crop 1x1+" + std::to_string(kWindowX + s.x) + "+" +
                                std::to_string(kWindowY + s.y) + " txt:- 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out.substr(out.find('\n') + 1);
}

// Clicks a menu title and waits until its menu is drawn over the spot of its first row.
bool open_menu(Spot title) {
    const std::string before = pixel(kMenuProbe);
    if (click(title) != 0) return false;
    return wait_for([&] { return pixel(kMenuProbe) != before; }, 5s);
}

fs::path screenshot(const std::string& name) {
    const char* build = std::getenv("VORN_BUILD_DIR");
    const fs::path dir = build ? fs::path(build) / "screenshots" : fs::current_path() / "screenshots";
    fs::create_directories(dir);
    const fs::path file = dir / name;
    EXPECT_EQ(std::system(("import -window root " + file.string()).c_str()), 0);
    return file;
}

class MenusInTheWindow : public ::testing::Test {
  protected:
    // One engine for the whole program, to read the results back.
    static void SetUpTestSuite() {
        // The program started by the tests inherits the same worker.
        ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1);
        engine_dir_ = new TempDir();
        auto client = vorn_lok::client::test_support::start_engine(engine_dir_->path() / "profile");
        ASSERT_TRUE(client) << client.error().message;
        engine_ = client->release();
    }
    static void TearDownTestSuite() {
        delete engine_;
        delete engine_dir_;
    }
    void TearDown() override {
        if (program_) program_->kill_hard();
    }

    fs::path log_path() const { return dir_.path() / "data" / "VornOffice" / "vorn-doc" / "vorn.log"; }
    bool logs(const std::string& line) const { return read_file(log_path()).find(line) != std::string::npos; }
    // Waits for the line, with the log as the failure's message.
    ::testing::AssertionResult logged(const std::string& line) const {
        if (wait_for([&] { return logs(line); })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << line << "\" in\n" << read_file(log_path());
    }

    // The saved file as the engine writes it in flat ODF.
    std::string read_back(const fs::path& path) {
        auto handle = engine_->open(vorn_ipc::file_url(path));
        EXPECT_TRUE(handle) << handle.error().message;
        if (!handle) return {};
        const fs::path out = dir_.path() / "read-back";
        fs::create_directories(out);
        auto bytes = vorn_office::files::files_copy_write(*engine_, *handle, out, "fodt");
        (void)handle->close(*engine_);
        EXPECT_TRUE(bytes) << bytes.error().message;
        return bytes ? *bytes : std::string();
    }

    // Starts the program with a one-paragraph document and gives the page the keyboard, caret at the end.
    fs::path start_with(const std::string& name, std::string_view text) {
        const fs::path file = dir_.path() / name;
        vorn_test_support::write_file(file, vorn_office::testing::flat_text(text));
        program_ = std::make_unique<vorn_test_support::Child>(
            std::vector<std::string>{VORN_DOC_PROGRAM, file.string()},
            std::vector<std::string>{"XDG_DATA_HOME=" + (dir_.path() / "data").string(), "VORN_NO_DIALOG=1",
                                     "VORN_LOCALE=en-US"});
        const std::string opened = "vorn-doc: opened " + file.filename().string() + " as tab";
        EXPECT_TRUE(wait_for([&] { return logs(opened); }, 60s)) << program_->err_text();
        EXPECT_EQ(click(kPage), 0);
        EXPECT_EQ(xdotool("key --delay 40 ctrl+End"), 0);
        return file;
    }
    void save(const fs::path& file) {
        ASSERT_EQ(xdotool("key --delay 80 ctrl+s"), 0);
        ASSERT_TRUE(logged("office: saved " + file.string()));
        program_->kill_hard();
        program_.reset();
    }

    TempDir dir_;
    std::unique_ptr<vorn_test_support::Child> program_;
    static inline TempDir* engine_dir_ = nullptr;
    static inline vorn_lok::client::EngineClient* engine_ = nullptr;
};

TEST_F(MenusInTheWindow, TheInsertMenuAddsAPageBreakATableAndAComment) {
    const fs::path file = start_with("inserts.fodt", "Before the break");
    ASSERT_TRUE(open_menu(kInsertTitle));
    screenshot("menus-insert-en-light.png");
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

    const std::string flat = read_back(file);
    const std::string body = flat.substr(flat.find("<office:body>"));
    EXPECT_NE(flat.find("fo:break-before=\"page\""), std::string::npos) << body;
    EXPECT_NE(body.find("<table:table "), std::string::npos) << body;
    EXPECT_NE(body.find("<office:annotation"), std::string::npos) << body;
    EXPECT_NE(body.find("A note"), std::string::npos) << body;
}

TEST_F(MenusInTheWindow, TheReviewMenuTurnsTrackingOnAndTypedTextIsTracked) {
    const fs::path file = start_with("review.fodt", "Reviewed text");
    ASSERT_TRUE(open_menu(kReviewTitle));
    screenshot("menus-review-en-light.png");
    ASSERT_EQ(click(kFourthRow), 0);
    ASSERT_TRUE(logged("doc: runs track.toggle"));
    ASSERT_TRUE(logged("lok-worker: ran track.toggle"));
    ASSERT_EQ(click(kPage), 0);
    ASSERT_EQ(xdotool("key --delay 40 ctrl+End"), 0);
    ASSERT_EQ(xdotool("type --delay 30 ' added'"), 0);
    save(file);

    const std::string flat = read_back(file);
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

    const std::string flat = read_back(file);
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
    screenshot("menus-context-en-light.png");
}

TEST_F(MenusInTheWindow, ChoosingASpellingSuggestionInTheContextMenuReplacesTheMisspeltWord) {
    const fs::path file = start_with("spelling.fodt", "Helol world");
    ASSERT_EQ(click(kFirstWord, 3), 0);
    ASSERT_TRUE(
        logged("context menu root/docs/shell/resize-border/content/app-shell/page/doc-menu: asked at"));
    ASSERT_EQ(click(kSecondSuggestion), 0);
    save(file);

    const std::string flat = read_back(file);
    const std::string body = flat.substr(flat.find("<office:body>"));
    EXPECT_NE(body.find("Hello world"), std::string::npos) << body;
    EXPECT_EQ(body.find("Helol"), std::string::npos) << body;
}

}  // namespace

int main(int argc, char** argv) { return vorn_test_support::run_tests_on_private_x(argc, argv, kScreen); }
