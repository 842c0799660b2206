// The print hand-off against a private session bus with the fake Print portal: the copy goes to the portal
// and is removed afterwards, failures reach the window as one toast, or only the log once the window went.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/bus.hpp"
#include "vorn-office/print/print_handoff.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/print/linux/test_pdf.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace fs = std::filesystem;
using namespace vorn_office;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

// Tests the half of a print that follows the export, without an engine: a PDF written here takes
// the place of the exported one and goes straight to print_result_continuation. The portal's
// answer arrives through the event loop, so the tests poll with wait_until for a log line, a toast
// or a recorded portal call. The copy is removed before the outcome is logged or shown, so once
// either is seen the disk can be checked without another wait.
constexpr auto kDeadline = std::chrono::seconds(20);

// Every test has its own directory, host and portal process, but the bus is shared and the folder
// counter in new_print_copy runs on for the whole process. Tests therefore compare folder numbers
// with each other and expect no fixed one.
class PrintHandoff : public vorn_widgets::test::KitTest {
  protected:
    // Before anything opens the session bus, which reads its address once.
    static void SetUpTestSuite() { vorn_test_support::private_bus(); }

    void SetUp() override {
        KitTest::SetUp();
        // "print done" is logged at info level, so a higher level would miss it. Clearing keeps
        // lines of an earlier test from satisfying logged().
        capture_log::capture("info");
        capture_log::clear();
        dir_ = vorn_test_pdf::make_temp_dir("vorn-office-print");
        // new_print_copy creates only the last folder level, so "work" has to exist already.
        fs::create_directories(dir_ / "work");
        host_ = std::make_unique<vorn_office::testing::OfficeTestHost>(nullptr, dir_ / "work");
        host_->bind();
    }
    void TearDown() override {
        vorn_test_support::stop_peer(fake_);
        host_.reset();
        fs::remove_all(dir_);
        KitTest::TearDown();
    }

    // The fake portal answers PreparePrint as `prepare` says, after `delay_ms`.
    void start_fake(QJsonObject prepare, int delay_ms = 5) {
        QJsonObject config{{"record", QString::fromStdString((dir_ / "record.jsonl").string())},
                           {"pdf", QString::fromStdString((dir_ / "received.pdf").string())},
                           {"prepare", prepare},
                           {"print", QJsonObject{{"response", 0}}},
                           {"delay_ms", delay_ms}};
        QFile file(QString::fromStdString((dir_ / "config.json").string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(config).toJson());
        file.close();
        vorn_test_support::start_peer(fake_, "/usr/bin/python3", {FAKE_PORTAL, file.fileName()});
    }
    // Response 0 lets the print go on to its second step. Tests of a cancel or a failure pass an
    // object with response 1 or 2 and no token.
    static QJsonObject printing() {
        return {
            {"response", 0},
            {"token", QJsonArray{"u", 7}},
            {"settings", QJsonObject{}},
            {"page_setup", QJsonObject{{"Width", 215.9}, {"Height", 279.4}, {"Orientation", "portrait"}}}};
    }

    // A print copy as the export leaves it.
    fs::path exported_copy() {
        // The folder comes from the same function a real print uses, so its name and permissions
        // are the real ones; only the PDF's content is made here.
        auto pdf = new_print_copy(dir_ / "work");
        EXPECT_TRUE(pdf) << pdf.error().message;
        vorn_test_pdf::write_pdf(*pdf, {{.label = "One"}});
        return *pdf;
    }
    int portal_calls() {
        QFile file(QString::fromStdString((dir_ / "record.jsonl").string()));
        // The portal may not have been called yet, so a missing file counts as no calls and the
        // count can be polled from the start.
        if (!file.open(QIODevice::ReadOnly)) return 0;
        return static_cast<int>(file.readAll().count('\n'));
    }
    static bool logged(std::string_view message) {
        for (const auto& r : capture_log::records())
            if (r.message == message) return true;
        return false;
    }
    // Lists every toast, so comparing with a single text also proves that no second one was shown.
    std::vector<QString> toast_texts() const {
        std::vector<QString> texts;
        for (const auto& toast : host_->toasts()) texts.push_back(toast.message);
        return texts;
    }

    fs::path dir_;
    QProcess fake_;
    std::unique_ptr<vorn_office::testing::OfficeTestHost> host_;
};

TEST_F(PrintHandoff, EveryPrintHasItsOwnPrivateCopyFolder) {
    const fs::path first = exported_copy();
    const fs::path second = exported_copy();
    EXPECT_NE(first.parent_path(), second.parent_path());
    EXPECT_EQ(first.filename(), "print.pdf");
    // The mask leaves only the rwx bits, so a set-group-ID bit inherited from the parent folder
    // does not matter.
    EXPECT_EQ(fs::status(first.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // A folder an earlier print left behind is skipped, never shared.
    const auto number = [](const fs::path& pdf) {
        // Skips the six characters of "print-": "print-12" gives 12.
        return std::stoul(pdf.parent_path().filename().string().substr(6));
    };
    // Occupies the number the counter hands out next. If second is print-1, print-2 is made here,
    // new_print_copy finds it taken and moves on to print-3, which is 1 + 2.
    const fs::path left = dir_ / "work" / ("print-" + std::to_string(number(second) + 1));
    fs::create_directories(left);
    vorn_test_support::write_file(left / "print.pdf", "an earlier copy");
    const fs::path third = exported_copy();
    EXPECT_EQ(number(third), number(second) + 2);
    EXPECT_EQ(vorn_test_support::read_file(left / "print.pdf"), "an earlier copy");
}

// A cancel is a successful outcome with the value false, not an error, so it takes the same path
// as a finished print and shows no toast.
TEST_F(PrintHandoff, APrintedCopyIsRemovedAndOnlyLogged) {
    struct Case {
        const char* name;
        QJsonObject prepare;
        const char* line;
    } cases[] = {
        {"printed", printing(), "office: print done, printed true"},
        {"cancelled", QJsonObject{{"response", 1}}, "office: print done, printed false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture_log::clear();
        start_fake(c.prepare);
        const fs::path pdf = exported_copy();
        print_result_continuation(*host_, pdf, {});
        ASSERT_TRUE(wait_until([&] { return logged(c.line); }, kDeadline));
        EXPECT_FALSE(fs::exists(pdf.parent_path()));
        EXPECT_TRUE(host_->toasts().empty());
        vorn_test_support::stop_peer(fake_);
    }
    EXPECT_TRUE(fs::exists(dir_ / "received.pdf"));
}

TEST_F(PrintHandoff, AFailedExportShowsOneToastAndStartsNoPrint) {
    // The portal runs although no call is expected, so that a print started by mistake would be
    // recorded.
    start_fake(printing());
    const fs::path pdf = exported_copy();
    print_result_continuation(*host_, pdf, vorn::fail(vorn::Error::other("the engine wrote nothing")));
    EXPECT_EQ(toast_texts(),
              std::vector<QString>{"Printing failed: The document could not be made ready for printing."});
    EXPECT_TRUE(logged("office: the print copy was not written: the engine wrote nothing"));
    // The condition never holds, so this just runs the event loop for 200 ms, time for a stray
    // print to reach the portal.
    wait_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(portal_calls(), 0);
    // Only the print task removes a copy, and a failed export returns before one is started.
    EXPECT_TRUE(fs::exists(pdf));
}

TEST_F(PrintHandoff, APortalFailureIsAToastWhileTheWindowLastsAndALogLineAfter) {
    // The 300 ms leave time to close the window between the second print's call and its answer.
    start_fake(QJsonObject{{"response", 2}}, 300);
    const fs::path shown = exported_copy();
    print_result_continuation(*host_, shown, {});
    ASSERT_TRUE(wait_until([&] { return !host_->toasts().empty(); }, kDeadline));
    const QString portal = "Printing failed: " + office_text("office.print.why.portal");
    EXPECT_EQ(toast_texts(), std::vector<QString>{portal});
    EXPECT_TRUE(logged("office: the print portal failed: the portal ended PreparePrint (2)"));
    EXPECT_FALSE(fs::exists(shown));

    // The window closes while the print dialog shows.
    const fs::path later = exported_copy();
    print_result_continuation(*host_, later, {});
    // Response 2 ends a print at PreparePrint, so each print makes one call; the second call means
    // the later print is now waiting for its answer.
    ASSERT_TRUE(wait_until([&] { return portal_calls() == 2; }, kDeadline));
    host_->close_window();
    ASSERT_TRUE(wait_until(
        [] {
            return logged(
                "office: printing failed after its window closed: the portal ended PreparePrint (2)");
        },
        kDeadline));
    EXPECT_FALSE(fs::exists(later.parent_path()));
}

// No fake is started here, so the call itself fails on the bus instead of being answered.
TEST_F(PrintHandoff, NoPrintPortalOnTheBusIsToldInThePersonsWordsAndTheBusErrorLogged) {
    const fs::path pdf = exported_copy();
    print_result_continuation(*host_, pdf, {});
    ASSERT_TRUE(wait_until([&] { return !host_->toasts().empty(); }, kDeadline));
    EXPECT_EQ(toast_texts(),
              std::vector<QString>{"Printing failed: " + office_text("office.print.why.portal")});
    bool bus_logged = false;
    // Only the prefix is compared, because the rest of the line is the bus's own wording.
    for (const auto& r : vorn_platform::logging::capture_log::records())
        bus_logged |= r.message.starts_with("office: the print portal failed: ");
    EXPECT_TRUE(bus_logged);
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PrintHandoff, ACopyThatCannotBeRemovedIsLoggedAndThePrintStillReported) {
    start_fake(printing(), 300);
    const fs::path pdf = exported_copy();
    print_result_continuation(*host_, pdf, {});
    // Gone before the portal answers: the removal fails.
    ASSERT_TRUE(wait_until([&] { return portal_calls() >= 1; }, kDeadline));
    ASSERT_TRUE(wait_until([&] { return fs::exists(dir_ / "received.pdf"); }, kDeadline));
    // The portal has the PDF but still delays its answer, so this comes ahead of the task's own
    // removal. That removal then finds nothing, which fs::remove reports as false without an error
    // code, and the task logs ENOENT, number 2, in its place.
    fs::remove(pdf);
    // The "stays" line is logged before this one, so it can be checked right after the wait.
    ASSERT_TRUE(wait_until([] { return logged("office: print done, printed true"); }, kDeadline));
    EXPECT_TRUE(
        logged("office: the print copy " + pdf.string() + " stays: No such file or directory (os error 2)"));
}

}  // namespace
