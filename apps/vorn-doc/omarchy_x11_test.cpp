// The running program follows the Omarchy desktop's theme: a theme switch on disk recolours its window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "support/child.hpp"
#include "support/files.hpp"
#include "support/wait.hpp"
#include "support/xvfb.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The window opens centred on the 1280 × 800 screen: 1100 × 720 at (90, 40).
// Whether a one-pixel strip across the middle of the window holds the colour `hex` ("#191A25").
bool window_shows(const fs::path& shot, const std::string& hex) {
    if (std::system(("import -window root " + shot.string()).c_str()) != 0) return false;
    const std::string command = "convert " + shot.string() + " -crop 1100x1+90+400 txt:-";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
    ::pclose(pipe);
    return text.find(hex) != std::string::npos;
}

// Points the folder's `theme` at a fixture theme and rewrites theme.name, as a switch of the desktop does.
void use_theme(const fs::path& current, const std::string& theme, const std::string& name) {
    fs::create_directories(current);
    fs::create_directory_symlink(fs::path(VORN_OMARCHY_FIXTURE) / "themes" / theme, current / "theme.new");
    fs::rename(current / "theme.new", current / "theme");
    vorn_test_support::write_file(current / "theme.name", name + "\n");
}

// Keeps the last screenshot under $VORN_BUILD_DIR/screenshots (beside the program without it) as `name`.
void keep(const fs::path& shot, const std::string& name) {
    const char* build = std::getenv("VORN_BUILD_DIR");
    const fs::path dir = build ? fs::path(build) / "screenshots" : fs::current_path() / "screenshots";
    fs::create_directories(dir);
    fs::copy_file(shot, dir / name, fs::copy_options::overwrite_existing);
}

TEST(VornDocOmarchy, AThemeSwitchOnDiskRecoloursTheRunningWindow) {
    vorn_test_support::TempDir dir;
    const fs::path current = dir.path() / "omarchy" / "current",
                   log = dir.path() / "VornOffice/vorn-doc/vorn.log";
    use_theme(current, "daybreak", "Daybreak");
    vorn_test_support::Child doc(
        {VORN_DOC_PROGRAM}, {"XDG_DATA_HOME=" + dir.path().string(), "VORN_NO_DIALOG=1", "VORN_SMOKE=hold",
                             "VORN_OMARCHY_DIR=" + current.string(), "VORN_APPEARANCE=system",
                             "VORN_OMARCHY_SYNC=1", "VORN_REDUCE_MOTION=1", "VORN_LOCALE=en-US"});
    ASSERT_TRUE(vorn_test_support::wait_for(
        [&] { return vorn_test_support::read_file(log).find("VornDoc window open\n") != std::string::npos; },
        20s))
        << doc.err_text();
    // The window has settled with its new blank document, so the engine's start takes no time from the
    // switch.
    ASSERT_TRUE(vorn_test_support::wait_for(
        [&] {
            return vorn_test_support::read_file(log).find("opened Untitled 1 as tab 0") != std::string::npos;
        },
        120s))
        << doc.err_text();
    const fs::path shot = dir.path() / "shot.png";
    ASSERT_TRUE(vorn_test_support::wait_for([&] { return window_shows(shot, "#F6F4EF"); },
                                            30s));  // Daybreak's background
    keep(shot, "vorn-doc-x11-omarchy-daybreak.png");

    use_theme(current, "nightfall", "Nightfall");
    EXPECT_TRUE(vorn_test_support::wait_for([&] { return window_shows(shot, "#191A25"); }, 30s));
    keep(shot, "vorn-doc-x11-omarchy-nightfall.png");
    EXPECT_NE(vorn_test_support::read_file(log).find("theme: omarchy Nightfall applied, Dark"),
              std::string::npos);
    doc.kill_hard();
}

}  // namespace
