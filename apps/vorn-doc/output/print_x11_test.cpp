// Printing from the running program on a private X server and a private session bus: text typed into the
// page, Ctrl+P, the dialog's Print button clicked, and the fake Print portal receives the PDF with the typed
// text in the copies its dialog asked for.
#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <string>

#include "support/bus.hpp"
#include "vorn-doc/output/output_checks.hpp"
#include "vorn-doc/tests/running_window.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace vorn_doc::testing;

// The output dialog's go button, the dialog centred in the window.
constexpr int kPrintX = 712, kPrintY = 456;

class PrintInTheWindow : public RunningWindow {
  protected:
    static void SetUpTestSuite() {
        RunningWindow::SetUpTestSuite();
        vorn_test_support::core_app("vorn-doc-x11-dbus-test");
        vorn_test_support::private_bus();  // the program inherits the bus address
    }
    void TearDown() override {
        RunningWindow::TearDown();
        vorn_test_support::stop_peer(portal_);
    }

    QProcess portal_;
};

TEST_F(PrintInTheWindow, CtrlPPrintsTheTypedTextInTheCopiesThePortalAsked) {
    const QString config = vorn_doc::output::testing::portal_config(dir_.path(), 2);
    vorn_test_support::start_peer(portal_, "/usr/bin/python3", {FAKE_PORTAL, config});

    start_with(make_document("memo.fodt", "Start"));
    ASSERT_EQ(xdotool("key --delay 40 ctrl+End"), 0);
    ASSERT_EQ(xdotool("type --delay 20 ' typed last'"), 0);
    ASSERT_EQ(xdotool("key ctrl+p"), 0);
    // The button is there once the dialog shows; until then a click lands on the page and changes nothing.
    ASSERT_TRUE(wait_for(
        [&] {
            xdotool("mousemove " + at(kPrintX, kPrintY) + " click 1");
            return wait_for([&] { return logs("doc: writing a PDF of memo.fodt"); }, 500ms);
        },
        60s))
        << log();
    ASSERT_TRUE(wait_for([&] { return logs("office: print done, printed true"); }, 60s)) << log();
    const fs::path received = dir_.path() / "received.pdf";
    EXPECT_EQ(vorn_doc::output::testing::pdf_pages(received), 2);
    EXPECT_NE(vorn_doc::output::testing::pdf_text(received).find("Start typed last"), std::string::npos);
}

}  // namespace
