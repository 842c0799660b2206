// Starts that people meet outside the usual desktop, with the running program on a private X server: a new
// user whose home has no Documents folder saves in the home folder, a start from a shell without a display
// hands its file to the window that runs, or says that no display is set, and a document typed into comes
// back under its own name after its window or its engine was killed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child.hpp"
#include "vorn-doc/tests/running_window.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace vorn_doc::testing;

class StartsInTheWindow : public RunningWindow {
  protected:
    // The program's environment as env(1) sets it, so that it replaces the test's own HOME and DISPLAY:
    // the variables to drop, then the settings.
    std::vector<std::string> env_command(const std::vector<std::string>& dropped,
                                         const std::vector<std::string>& settings) const {
        std::vector<std::string> command{"/usr/bin/env"};
        for (const auto& name : dropped) command.insert(command.end(), {"-u", name});
        command.insert(command.end(), {"XDG_DATA_HOME=" + (dir_.path() / "data").string(), "VORN_NO_DIALOG=1",
                                       "VORN_LOCALE=en-US", "VORN_SMOKE=hold", "VORN_REDUCE_MOTION=1"});
        command.insert(command.end(), settings.begin(), settings.end());
        command.push_back(VORN_DOC_PROGRAM);
        return command;
    }
    // Whether a recovery point was written after `typed` (when the keys had been sent) and no newer one for
    // longer than the window's recovery rhythm (a tick every 10 s): a tick since the point found nothing
    // new, so the point holds every key the window took. On a busy machine the window may take the typed
    // keys seconds after they were sent, and a point written while it did holds only some.
    bool points_settled(fs::file_time_type typed) const {
        const fs::path recovery = dir_.path() / "data" / "VornOffice" / "vorn-doc" / "recovery";
        std::error_code ec;
        std::optional<fs::file_time_type> newest;
        for (auto it = fs::recursive_directory_iterator(recovery, ec); !ec && it != fs::end(it);
             it.increment(ec))
            if (it->path().parent_path().filename() == "points" && it->path().extension() == ".bin") {
                auto written = fs::last_write_time(it->path(), ec);
                if (!ec && (!newest || written > *newest)) newest = written;
            }
        return newest && *newest > typed &&
               fs::file_time_type::clock::now() - *newest >= std::chrono::seconds(12);
    }
    // The same without a display: no X11 or Wayland display, and Qt left to pick its platform.
    std::vector<std::string> without_display(const std::vector<fs::path>& files) const {
        auto command = env_command({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {});
        for (const auto& file : files) command.push_back(file.string());
        return command;
    }
};

TEST_F(StartsInTheWindow, ANewUserWithoutADocumentsFolderSavesInTheHomeFolder) {
    const fs::path home = dir_.path() / "home";
    fs::create_directories(home);
    program_ = std::make_unique<vorn_test_support::Child>(
        env_command({}, {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string()}),
        std::vector<std::string>{});
    ASSERT_TRUE(logged("vorn-doc: opened ", 120s)) << program_->err_text();
    ASSERT_EQ(xdotool("mousemove " + vorn_test_support::at(450, 300) + " click 1"), 0);
    ASSERT_EQ(xdotool("type --delay 60 'Kept at home'"), 0);
    ASSERT_EQ(xdotool("key ctrl+s"), 0);
    // The panel opens in the home folder with the tab's name; Return saves there.
    ASSERT_TRUE(logged("office: asks where to save tab "));
    ASSERT_EQ(xdotool("search --sync --onlyvisible --name 'Save' windowfocus --sync"), 0);
    ASSERT_EQ(xdotool("key --delay 80 Return"), 0);
    const fs::path saved = home / "Untitled 1.docx";
    ASSERT_TRUE(logged("office: saved " + saved.string(), 120s));
    EXPECT_FALSE(logs("no documents folder"));
    ASSERT_EQ(xdotool("key ctrl+q"), 0);
    EXPECT_EQ(program_->wait(60s), 0) << log();
    program_.reset();
    const std::string text = read_back(saved, "txt");
    EXPECT_NE(text.find("Kept at home"), std::string::npos) << text;
}

TEST_F(StartsInTheWindow, AStartWithoutADisplayHandsItsFileOverOrSaysThatNoDisplayIsSet) {
    const fs::path first = make_document("first.fodt", "First");
    const fs::path second = make_document("second.fodt", "Second");
    // No copy runs: the start says why it cannot open a window, and ends without an abort.
    vorn_test_support::Child alone(without_display({first}), {});
    EXPECT_EQ(alone.wait(60s), 1);
    EXPECT_NE(alone.err_text().find("no display is set"), std::string::npos) << alone.err_text();

    // A copy runs: the start hands its file over before it needs a display, and the window opens it.
    start_with(first);
    vorn_test_support::Child later(without_display({second}), {});
    EXPECT_EQ(later.wait(60s), 0) << later.err_text();
    EXPECT_TRUE(logged("opened second.fodt as tab 1"));
}

// The person typed into k.docx and the window was killed: the next start shows k.docx again, with the
// typing, as the tab of that file and with no blank document beside it, and Ctrl+S writes k.docx.
TEST_F(StartsInTheWindow, AfterTheWindowIsKilledTheNextStartBringsTheFileBackUnderItsName) {
    const fs::path file = make_document("k.docx", "Original body");
    start_with(file);
    ASSERT_EQ(xdotool("type --delay 60 'Typed before the kill '"), 0);
    const auto typed = fs::file_time_type::clock::now();
    ASSERT_TRUE(wait_for([&] { return points_settled(typed); }, 60s)) << log();
    program_->kill_hard();
    program_.reset();

    launch({});
    ASSERT_TRUE(logged("recovery: the last run ended Crashed", 120s));
    ASSERT_TRUE(wait_for([&] { return count_of(log(), "vorn-doc: opened k.docx as tab") == 2; }, 120s))
        << log();
    ASSERT_TRUE(wait_for([] { return titled("k.docx"); }, 30s));
    EXPECT_TRUE(logged("k.docx: unsaved content from "));
    EXPECT_TRUE(wait_for([&] { return count_of(log(), "lok: first tile drawn") == 2; }, 60s)) << log();
    shot("start-after-kill.png");
    EXPECT_EQ(count_of(log(), "vorn-doc: opened Untitled"), 0u) << log();
    ASSERT_EQ(xdotool("mousemove " + vorn_test_support::at(450, 300) + " click 1"), 0);
    // The click that gave the page the keyboard put the cursor after the paragraph's text.
    const std::string text = saved_text(file);
    EXPECT_NE(text.find("Original bodyTyped before the kill"), std::string::npos) << text;
}

// The engine under the window was killed after the person typed into k.docx: "Reopen documents" brings
// k.docx back, typing and all, as the tab of that file, and Ctrl+S writes k.docx.
TEST_F(StartsInTheWindow, AfterTheEngineIsKilledReopenDocumentsBringsTheFileBackUnderItsName) {
    const fs::path file = make_document("k.docx", "Original body");
    start_with(file);
    ASSERT_EQ(xdotool("type --delay 60 'Typed before the kill '"), 0);
    const auto typed = fs::file_time_type::clock::now();
    ASSERT_TRUE(wait_for([&] { return points_settled(typed); }, 60s)) << log();
    const std::string worker =
        run_text("pgrep -P " + std::to_string(program_->pid()) + " -f vorn-lok-worker");
    ASSERT_FALSE(worker.empty());
    ASSERT_EQ(std::system(("kill -9 " + worker).c_str()), 0);
    ASSERT_TRUE(logged("vorn-doc: the engine ended (signal: 9 (SIGKILL))"));

    // The banner across the top of the document area, its button under its text; a new worker starts.
    auto restarted = [&] { return count_of(log(), "lok: worker from ") == 2; };
    ASSERT_TRUE(wait_for([&] { return click({510, 163}) == 0 && wait_for(restarted, 3s); }, 30s)) << log();
    ASSERT_TRUE(wait_for([&] { return count_of(log(), "vorn-doc: opened k.docx as tab") == 2; }, 120s))
        << log();
    EXPECT_TRUE(logged("vorn-doc: the engine is back, 0 tab(s) lost"));
    EXPECT_TRUE(wait_for([] { return titled("k.docx"); }, 30s));
    EXPECT_EQ(count_of(log(), "vorn-doc: opened Untitled"), 0u) << log();
    ASSERT_EQ(xdotool("mousemove " + vorn_test_support::at(450, 300) + " click 1"), 0);
    const std::string text = saved_text(file);
    EXPECT_NE(text.find("Original bodyTyped before the kill"), std::string::npos) << text;
}

}  // namespace
