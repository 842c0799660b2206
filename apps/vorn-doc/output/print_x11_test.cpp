// Printing from the running program on a private X server and a private session bus: text typed into the
// page, Ctrl+P, the dialog's Print button clicked, and the fake Print portal receives the PDF with the typed
// text in the copies its dialog asked for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProcess>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/bus.hpp"
#include "support/child.hpp"
#include "support/files.hpp"
#include "support/wait.hpp"
#include "support/window_input.hpp"
#include "support/xvfb.hpp"
#include "vorn-doc/output/output_checks.hpp"
#include "vorn-office/tests/flat_text.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using vorn_test_support::read_file;

// The output dialog's go button, the dialog centred in the window.
constexpr int kPrintX = 712, kPrintY = 456;

using vorn_test_support::at;
using vorn_test_support::wait_for;
using vorn_test_support::xdotool;

class PrintInTheWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        vorn_test_support::core_app("vorn-doc-print-x11-test");
        vorn_test_support::private_bus();  // the program inherits the bus address
        ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1);
    }
    void TearDown() override {
        if (program_) program_->kill_hard();
        vorn_test_support::stop_peer(portal_);
    }
    fs::path log_path() const { return dir_.path() / "data" / "VornOffice" / "vorn-doc" / "vorn.log"; }
    bool logs(const std::string& line) const { return read_file(log_path()).find(line) != std::string::npos; }

    vorn_test_support::TempDir dir_;
    std::unique_ptr<vorn_test_support::Child> program_;
    QProcess portal_;
};

TEST_F(PrintInTheWindow, CtrlPPrintsTheTypedTextInTheCopiesThePortalAsked) {
    const QString config = vorn_doc::output::testing::portal_config(dir_.path(), 2);
    vorn_test_support::start_peer(portal_, "/usr/bin/python3", {FAKE_PORTAL, config});

    const fs::path doc = dir_.path() / "memo.fodt";
    vorn_test_support::write_file(doc, vorn_office::testing::flat_text("Start"));
    program_ = std::make_unique<vorn_test_support::Child>(
        std::vector<std::string>{VORN_DOC_PROGRAM, doc.string()},
        std::vector<std::string>{"XDG_DATA_HOME=" + (dir_.path() / "data").string(), "VORN_NO_DIALOG=1",
                                 "VORN_LOCALE=en-US"});
    ASSERT_TRUE(wait_for([&] { return logs("vorn-doc: opened memo.fodt as tab"); }, 120s))
        << program_->err_text();
    ASSERT_EQ(xdotool("mousemove " + at(450, 300) + " click 1"), 0);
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
        << read_file(log_path());
    ASSERT_TRUE(wait_for([&] { return logs("office: print done, printed true"); }, 60s))
        << read_file(log_path());
    const fs::path received = dir_.path() / "received.pdf";
    EXPECT_EQ(vorn_doc::output::testing::pdf_pages(received), 2);
    EXPECT_NE(vorn_doc::output::testing::pdf_text(received).find("Start typed last"), std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
    return vorn_test_support::run_tests_on_private_x(argc, argv, vorn_test_support::kWindowScreen);
}
