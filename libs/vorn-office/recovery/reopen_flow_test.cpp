// The reopen's bookkeeping and reports for entries that do not come back: at start a failed entry is
// toasted and stays in the index, after a restart every lost tab is named in one toast; without a store
// nothing happens, synchronously. The set-up turns a store that does not open into one notice at the first
// tick.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "vorn-files/key.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/recovery/points.hpp"
#include "vorn-office/recovery/reopen.hpp"
#include "vorn-office/recovery/setup.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorn_office;
using namespace vorn_office::recover;
using vorn_office::testing::OfficeTestHost;
using vorn_qt::testing::logged;
using vorn_test_support::read_file;
using vorn_test_support::TempDir;
using vorn_test_support::write_file;

class ReopenReports : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        host_.bind();
        RecoveryStore store;
        store.app_folder = dir_.path();
        host_.office().recovery = std::move(store);
    }
    RecoveryStore& store() { return *host_.office().recovery; }
    // An entry whose slot cannot be listed: a file where its points folder belongs.
    ReopenEntry broken(std::string slot, std::string name) {
        fs::create_directories(recovery_dir(store(), slot));
        write_file(recovery_dir(store(), slot) / "points", "in the way");
        return {Kept{slot, name, "docx", false, false}, name};
    }
    // An entry whose slot holds no point.
    ReopenEntry empty(std::string slot, std::string name) {
        fs::create_directories(recovery_dir(store(), slot) / "points");
        return {Kept{slot, name, "odt", false, false}, name};
    }

    TempDir dir_{"vorn-recovery-reports"};
    OfficeTestHost host_{{}, dir_ / "work"};
};

TEST_F(ReopenReports, AtStartAFailedEntryIsToastedAndKeptWhileAnEmptyOneGoesSilently) {
    reopen(host_, {broken("1-1", "Report.docx"), empty("1-2", "Empty.odt")}, false, {});
    EXPECT_EQ(host_.office().tab_counter, 2u);
    ASSERT_TRUE(wait_until([&] { return store().carried.size() == 1 && !store().index_write_running; }));
    ASSERT_TRUE(wait_until([&] { return !host_.toasts().empty(); }));

    EXPECT_EQ(store().carried[0].slot, "1-1");
    EXPECT_TRUE(fs::exists(recovery_dir(store(), "1-1")));
    EXPECT_FALSE(fs::exists(recovery_dir(store(), "1-2")));
    EXPECT_EQ(read_file(recovery_dir(store(), "index.json")),
              R"([{"slot":"1-1","name":"Report.docx","format":"docx","sealed":false,"held":true}])");
    EXPECT_EQ(logged("recovery: a crashed copy cannot open (Other)", "vorn_office::recover").size(), 1u);
    ASSERT_EQ(host_.toasts().size(), 1u);
    EXPECT_TRUE(host_.toasts()[0].message.startsWith("Report.docx could not be recovered: "))
        << host_.toasts()[0].message.toStdString();
}

TEST_F(ReopenReports, ASealedEntryWithoutItsKeyIsToldOnceAndKeptAtEveryLaterStart) {
    // No key store on this bus: the key is this run's own, so an earlier run's sealed points stay shut.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    vorn_files::key::testing::lock_dir = dir_ / "key-lock";
    fs::create_directories(recovery_dir(store(), "4-2") / "points");
    const ReopenEntry sealed{Kept{"4-2", "pw.odt", "odt", true, false}, "pw.odt"};
    const std::string failed = "recovery: a crashed copy cannot open (PermissionDenied)";
    // Five starts in a row, each handing the kept entry to the reopen again.
    for (std::size_t start = 1; start <= 5; ++start) {
        reopen(host_, {sealed}, false, {});
        ASSERT_TRUE(wait_until([&] {
            return logged(failed, "vorn_office::recover").size() == start && !store().index_write_running;
        }));
    }
    ASSERT_EQ(host_.toasts().size(), 1u);
    EXPECT_EQ(host_.toasts()[0].message.toStdString(),
              "pw.odt could not be recovered: its recovery key is not in the key store");
    // Set aside, not lost: the entry and its points stay for a start that has the key.
    ASSERT_EQ(store().carried.size(), 1u);
    EXPECT_TRUE(fs::exists(recovery_dir(store(), "4-2") / "points"));
    EXPECT_EQ(read_file(recovery_dir(store(), "index.json")),
              R"([{"slot":"4-2","name":"pw.odt","format":"odt","sealed":true,"held":true}])");
}

TEST_F(ReopenReports, AfterARestartEveryTabNotBackIsNamedInOneToast) {
    reopen(host_, {broken("9-3", "D"), empty("9-4", "E")}, true, {"A", "B"});
    ASSERT_TRUE(wait_until([&] { return !host_.toasts().empty(); }));
    EXPECT_EQ(logged("vorn-doc: the engine is back, 4 tab(s) lost", "vorn_office::recover").size(), 1u);
    EXPECT_EQ(logged("office: a point does not open (Other)", "vorn_office::recover").size(), 1u);
    ASSERT_EQ(host_.toasts().size(), 1u);
    const std::string text = host_.toasts()[0].message.toStdString();
    EXPECT_TRUE(text.starts_with("Not reopened: A, B, D (")) << text;
    EXPECT_TRUE(text.ends_with("), E. Their unsaved changes had no recovery point.")) << text;
    EXPECT_EQ(store().carried.size(), 1u);

    // Nothing lost: the count, and no toast.
    reopen(host_, {}, true, {});
    ASSERT_TRUE(
        wait_until([&] { return logged("vorn-doc: the engine is back, 0 tab(s) lost").size() == 1; }));
    EXPECT_EQ(host_.toasts().size(), 1u);
}

// A start without files that has a last run's document to bring back does not put a blank document beside
// it; when nothing comes back, the blank one is made after all.
TEST_F(ReopenReports, AStartWithoutFilesMakesItsBlankDocumentOnlyWhenNothingComesBack) {
    store().last_run = {empty("1-2", "Empty.odt").kept};
    open::launch_open(host_, {});
    EXPECT_TRUE(host_.templates.empty());
    recover_due_tabs(host_);
    ASSERT_TRUE(wait_until([&] { return !host_.templates.empty(); }));
    EXPECT_EQ(host_.templates, std::vector{0});
    EXPECT_TRUE(host_.office().tabs.empty());

    // Without anything to bring back the blank document comes at once, as always.
    host_.templates.clear();
    open::launch_open(host_, {});
    EXPECT_EQ(host_.templates, std::vector{0});
}

TEST_F(ReopenReports, WithoutAStoreAReopenDoesNothing) {
    host_.office().recovery.reset();
    reopen(host_, {{Kept{"1-1", "A", "docx", false, false}, "A"}}, true, {"B"});
    EXPECT_EQ(host_.office().tab_counter, 0u);
    EXPECT_TRUE(host_.toasts().empty());
    EXPECT_FALSE(fs::exists(dir_ / "recovery" / "index.json"));
}

TEST_F(ReopenReports, AStoreThatDoesNotOpenIsShownOnceAtTheFirstTick) {
    const fs::path data = dir_ / "data";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    fs::create_directories(data / "VornOffice" / "vorn-doc" / "session.lock");
    host_.office().recovery.reset();
    setup_recovery(host_, [] { return false; });
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_FALSE(host_.office().recovery);
    ASSERT_TRUE(host_.office().recovery_off_notice);
    EXPECT_EQ(
        logged("recovery: off for this run: " + *host_.office().recovery_off_notice, "vorn_office::recover")
            .size(),
        1u);
    // The tick shows the notice before it looks at the engine's state; a stopped engine ends the tick there.
    host_.office().engine_stopped = "signal 9";
    recover_due_tabs(host_);
    recover_due_tabs(host_);
    ASSERT_EQ(host_.toasts().size(), 1u);
    EXPECT_TRUE(host_.toasts()[0].message.startsWith("Recovery copies are off for this run: "));
}

}  // namespace
