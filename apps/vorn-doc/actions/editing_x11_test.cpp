// The running program driven by real key and mouse events on a private X server: a paragraph typed into a
// .docx, a word made bold with Ctrl+B, undone and redone, saved with Ctrl+S; and Save As run from the
// command palette. Each result is read back from the written file by an engine of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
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

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds deadline = 30s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

int xdotool(const std::string& args) { return std::system(("xdotool " + args).c_str()); }

std::string at(int x, int y) { return std::to_string(kWindowX + x) + " " + std::to_string(kWindowY + y); }

class EditingInTheWindow : public ::testing::Test {
  protected:
    // One engine for the whole program, to write the fixtures and read the results back.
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

    // The document in the format of its extension, written by the engine from one paragraph.
    fs::path make_document(const std::string& name, std::string_view text) {
        const fs::path flat = dir_.path() / (name + ".source.fodt");
        vorn_test_support::write_file(flat, vorn_office::testing::flat_text(text));
        auto handle = engine_->open(vorn_ipc::file_url(flat));
        EXPECT_TRUE(handle) << handle.error().message;
        const fs::path path = dir_.path() / name;
        auto bytes = vorn_office::files::files_copy_write(*engine_, *handle, dir_.path(),
                                                          path.extension().string().substr(1));
        (void)handle->close(*engine_);
        EXPECT_TRUE(bytes) << bytes.error().message;
        vorn_test_support::write_file(path, *bytes);
        return path;
    }
    // The file as the engine reads it, in `format` ("txt", "fodt").
    std::string read_back(const fs::path& path, const std::string& format) {
        auto handle = engine_->open(vorn_ipc::file_url(path));
        EXPECT_TRUE(handle) << handle.error().message;
        if (!handle) return {};
        const fs::path out = dir_.path() / "read-back";
        fs::create_directories(out);
        auto bytes = vorn_office::files::files_copy_write(*engine_, *handle, out, format);
        (void)handle->close(*engine_);
        EXPECT_TRUE(bytes) << bytes.error().message;
        return bytes ? *bytes : std::string();
    }

    // Starts the program with the file and waits until its tab is open; a click into the page gives the
    // document view the keyboard.
    void start_with(const fs::path& file) {
        program_ = std::make_unique<vorn_test_support::Child>(
            std::vector<std::string>{VORN_DOC_PROGRAM, file.string()},
            std::vector<std::string>{"XDG_DATA_HOME=" + (dir_.path() / "data").string(), "VORN_NO_DIALOG=1",
                                     "VORN_LOCALE=en-US"});
        const std::string opened = "vorn-doc: opened " + file.filename().string() + " as tab";
        ASSERT_TRUE(wait_for([&] { return logs(opened); }, 120s)) << program_->err_text();
        ASSERT_EQ(xdotool("mousemove " + at(450, 300) + " click 1"), 0);
    }

    TempDir dir_;
    std::unique_ptr<vorn_test_support::Child> program_;
    static inline TempDir* engine_dir_ = nullptr;
    static inline vorn_lok::client::EngineClient* engine_ = nullptr;
};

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

int main(int argc, char** argv) { return vorn_test_support::run_tests_on_private_x(argc, argv, kScreen); }
