// Printing a tab on the real worker through the fake Print portal on a private bus: two prints of one tab
// in flight export to copies of their own, the portal receives the PDF, and no copy stays.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <filesystem>
#include <string>

#include "support/bus.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/print/print_handoff.hpp"
#include "vorn-office/tests/office_engine_test.hpp"

namespace fs = std::filesystem;
using namespace vorn_office;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

using vorn_office::testing::kEngineDeadline;

// Drives print_tab end to end: the export job writes the PDF, its continuation starts the portal
// task, and the task's answer deletes the copy and logs the outcome. The test follows this from
// outside, through the print folders on disk, the captured log and the host's toasts. The fixture
// adds the portal process and these probes to the engine fixture, whose host and folder it uses.
// The bus has to be up before the base set-up, and the portal before the first print.
class PrintOnEngine : public vorn_office::testing::OfficeOnEngine {
  protected:
    static void SetUpTestSuite() {
        vorn_test_support::private_bus();
        OfficeOnEngine::SetUpTestSuite();
    }
    void TearDown() override {
        vorn_test_support::stop_peer(fake_);
        drop_host_and_documents();
        OfficeOnEngine::TearDown();
    }

    // Returns the folders, not the PDFs, in no particular order. A folder counts from the moment
    // print_tab makes it, before the export has written into it.
    std::vector<fs::path> copies() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(root_ / "work"))
            if (entry.path().filename().string().starts_with("print-")) found.push_back(entry.path());
        return found;
    }
    // Matches the whole line, so a cancelled print, logged as "printed false", is not counted.
    int prints_done() const {
        int n = 0;
        for (const auto& r : capture_log::records())
            if (r.message == "office: print done, printed true") ++n;
        return n;
    }

    QProcess fake_;
};

TEST_F(PrintOnEngine, TwoPrintsOfATabInFlightEachHandTheirOwnCopyToThePortal) {
    const fs::path path = root_ / "letter.fodt";
    vorn_test_support::write_file(path, vorn_office::testing::flat_text("Printed words"));
    open::open_path(*host_, path, "");
    ASSERT_TRUE(wait_until([&] { return !host_->office().tabs.empty(); }, kEngineDeadline));
    const std::uint64_t id = host_->office().tabs.front().id;

    // The portal answers slowly, so both copies wait for it at once.
    QJsonObject config{
        {"record", QString::fromStdString((root_ / "record.jsonl").string())},
        {"pdf", QString::fromStdString((root_ / "received.pdf").string())},
        {"prepare",
         QJsonObject{
             {"response", 0},
             {"token", QJsonArray{"u", 7}},
             {"settings", QJsonObject{}},
             {"page_setup", QJsonObject{{"Width", 215.9}, {"Height", 279.4}, {"Orientation", "portrait"}}}}},
        {"print", QJsonObject{{"response", 0}}},
        {"delay_ms", 1500}};
    QFile file(QString::fromStdString((root_ / "config.json").string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(config).toJson());
    // Closing flushes the JSON to disk before the portal process, which is given only the path,
    // starts.
    file.close();
    vorn_test_support::start_peer(fake_, "/usr/bin/python3", {FAKE_PORTAL, file.fileName()});

    // Each call takes its folder number at once, for example print-4 and then print-5, while the
    // exports run later as tab jobs.
    print_tab(*host_, id, {});
    print_tab(*host_, id, {});
    // Seeing both PDFs in the same check proves that the prints overlap: the first copy is still
    // there when the second is written.
    ASSERT_TRUE(wait_until(
        [&] {
            auto found = copies();
            return found.size() == 2 && fs::exists(found[0] / "print.pdf") &&
                   fs::exists(found[1] / "print.pdf");
        },
        kEngineDeadline));
    // A toast also ends the wait, so a failed print reports its message below instead of running
    // into the deadline.
    ASSERT_TRUE(wait_until([&] { return prints_done() == 2 || !host_->toasts().empty(); }, kEngineDeadline));
    ASSERT_TRUE(host_->toasts().empty()) << host_->toasts().front().message.toStdString();
    ASSERT_TRUE(wait_until([&] { return prints_done() == 2; }, kEngineDeadline));
    // No wait is needed: the copy is removed before "print done" is logged.
    EXPECT_TRUE(copies().empty());
    EXPECT_TRUE(host_->toasts().empty());
    EXPECT_TRUE(vorn_test_support::read_file(root_ / "received.pdf").starts_with("%PDF-"));
}

}  // namespace
