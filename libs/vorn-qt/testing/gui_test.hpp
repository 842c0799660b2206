#pragma once
// Test helpers for widget tests: an offscreen application, a virtual clock, log capture, finding widgets by
// id, typing keystrokes through the key dispatcher and saving a widget as a PNG.
#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"

class QWidget;

namespace vorn_qt::testing {

// The process's QApplication on the offscreen platform (created on first call).
void ensure_app();

// A gtest fixture: the application exists, the key dispatcher is installed, a virtual clock is in force
// and the log is captured (cleared at the start of each test).
class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Advances the virtual clock and lets posted events run.
    void advance(std::chrono::milliseconds ms);
    // Runs posted events until `done` holds or `deadline` passes; whether it held.
    bool wait_until(const std::function<bool()>& done,
                    std::chrono::milliseconds deadline = std::chrono::seconds(5));

    VirtualClock clock_;
};

// Captured log records whose message equals `message` (and whose target equals `target` when given).
std::vector<vorn_platform::logging::capture_log::Record> logged(std::string_view message,
                                                                std::string_view target = {});
bool was_logged(vorn_platform::logging::Level level, std::string_view target, std::string_view message);

// The widget found by an id path under root ("dialog/scrim"); fails the test when absent.
QWidget* find_by_id(QWidget* root, std::string_view path);

// Focuses `target` (activating its window) and presses each keystroke of `keys` ("secondary-k secondary-s")
// through the application, so the dispatcher sees them as a user's key presses. Answers what sending the
// last press answered.
bool send_keys(QWidget* target, std::string_view keys);

// A left-button press and release at the centre of `w`, delivered to it.
void click(QWidget* w);

// Renders the widget (shown offscreen at its size) into a PNG file; whether it was written.
bool grab_png(QWidget* widget, const std::filesystem::path& path);
// Where screenshots go: $VORN_BUILD_DIR/screenshots, else screenshots/ beside the test program; created.
std::filesystem::path screenshot_dir();

}  // namespace vorn_qt::testing
