// The recovery index during a run and at quit: one background write at a time, requests folded into one
// follow-up, failures reported once per text, and the quit's write the last one that lands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.hpp"
#include "vorn-office/recovery/index.hpp"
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

// An entry that is neither sealed nor held and names no file, so a `held` of true in the written
// bytes must come from the index code.
Kept kept(std::string slot, std::string name) {
    return Kept{std::move(slot), std::move(name), "docx", false, false};
}

class RecoveryIndexWrites : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        // The completion of a background write goes through with_docs_window, which refuses an
        // unbound window; index_write_running would then stay set and the waits on idle() would
        // not end.
        host_.bind();
        RecoveryStore store;
        store.app_folder = dir_.path();
        host_.office().recovery = std::move(store);
    }
    RecoveryStore& store() { return *host_.office().recovery; }
    fs::path index() const { return dir_ / "recovery" / "index.json"; }
    bool idle() { return !store().index_write_running; }

    // Declared before host_ and so destroyed after it: the folder outlives the host and the store
    // in it.
    TempDir dir_{"vorn-recovery-index"};
    OfficeTestHost host_;
};

// Compares the exact bytes, which fixes the order of the groups and of the members as well as the
// held flags.
TEST_F(RecoveryIndexWrites, HoldOpenTabsThenLastRunEntriesThenHeldReopenRecordsAndCarriedEntries) {
    // A store with nothing to keep still writes a file, holding an empty array.
    ASSERT_TRUE(write_recovery_index_now(store()));
    EXPECT_EQ(read_file(index()), "[]");

    // Tab 5 goes in before tab 2, yet 9-2 is expected first: open tabs are listed by tab id, not
    // in the order they were added.
    store().open_tabs[5].entry = kept("9-5", "Five");
    store().open_tabs[2].entry = kept("9-2", "Two");
    store().last_run = {kept("1-1", "Last")};
    // Both of these entries are given with held false and are expected as true, since
    // write_recovery_index sets the flag for reopen records and carried entries.
    store().reopen_records = {{dir_ / "work" / "doc-7" / "R.docx", PointTime{}, kept("1-3", "R")}};
    store().carried = {kept("1-4", "C")};
    auto built = write_recovery_index(store());
    ASSERT_TRUE(built) << built.error().message;
    EXPECT_EQ(built->first, index());
    const std::string tail = R"(,"format":"docx","sealed":false,"held":)";
    EXPECT_EQ(built->second,
              R"([{"slot":"9-2","name":"Two")" + tail + R"(false},{"slot":"9-5","name":"Five")" + tail +
                  R"(false},{"slot":"1-1","name":"Last")" + tail + R"(false},{"slot":"1-3","name":"R")" +
                  tail + R"(true},{"slot":"1-4","name":"C")" + tail + "true}]");
}

TEST_F(RecoveryIndexWrites, RequestsDuringAWriteFoldIntoOneFollowUpBuiltFromTheStateAtItsStart) {
    // The completion is delivered to qApp through the event loop, which does not turn before
    // wait_until, so the requests below all find this write running.
    save_recovery_index(host_);
    EXPECT_TRUE(store().index_write_running);
    store().open_tabs[1].entry = kept("9-1", "A");
    save_recovery_index(host_);
    store().open_tabs[2].entry = kept("9-2", "B");
    save_recovery_index(host_);
    save_recovery_index(host_);
    EXPECT_TRUE(store().index_write_again);
    // idle() cannot be seen true between the two writes, because index_write_done clears the flag
    // and starts the follow-up in the same call.
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    // Four requests make two writes: the first one, and a single follow-up for the three made
    // while it ran.
    EXPECT_EQ(logged("files: saved revision 0 to " + index().string()).size(), 2u);
    // The follow-up was built after tabs 1 and 2 were added, so the file must match the store as
    // it stands now.
    auto expected = write_recovery_index(store());
    EXPECT_EQ(read_file(index()), expected->second);
    EXPECT_FALSE(store().index_write_again);
}

TEST_F(RecoveryIndexWrites, AFailureIsLoggedAndToastedOncePerTextAndASuccessClearsIt) {
    // A file where the recovery folder belongs.
    vorn_test_support::write_file(dir_ / "recovery", "not a folder");
    // Both rounds fail with the same text, so the second one must add neither a log line nor a
    // toast.
    for (int i = 0; i < 2; ++i) {
        save_recovery_index(host_);
        ASSERT_TRUE(wait_until([&] { return idle(); }));
    }
    auto failures = logged("recovery: the index is not saved: " + (dir_ / "recovery").string() +
                           ": Not a directory (os error 20)");
    EXPECT_EQ(failures.size(), 1u);
    ASSERT_EQ(host_.toasts().size(), 1u);
    EXPECT_EQ(host_.toasts()[0].message.toStdString(),
              "The list of recovery copies was not saved: " + (dir_ / "recovery").string() +
                  ": Not a directory (os error 20)");
    EXPECT_TRUE(store().last_index_failure);

    // With the obstacle gone the next write creates the folder itself, and its success clears the
    // remembered text, so the same failure would be reported again later.
    fs::remove(dir_ / "recovery");
    save_recovery_index(host_);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_FALSE(store().last_index_failure);
    EXPECT_EQ(read_file(index()), "[]");
}

// First plays the late write by hand, in a fixed order, then runs the real race, whose order is
// left to the threads.
TEST_F(RecoveryIndexWrites, AnOlderWriteThatReachesTheDiskAfterTheQuitsWriteIsDropped) {
    // What a background write took at its start: its bytes and its number.
    store().open_tabs[1].entry = kept("9-1", "Edited");
    auto older = write_recovery_index(store());
    // Taken before the quit's write, which therefore gets the next higher number.
    std::uint64_t number = ++store().gate->next;
    // The quit writes the final state at once.
    store().open_tabs.clear();
    ASSERT_TRUE(write_recovery_index_now(store()));
    // A dropped write counts as a success, so the file's content below is what shows that the
    // older bytes did not land.
    ASSERT_TRUE(write_index_in_order(*store().gate, number, older->first, older->second));
    EXPECT_EQ(read_file(index()), "[]");

    // The same race through the real background write: whichever finishes first, the quit's state stays.
    store().open_tabs[1].entry = kept("9-1", "Edited");
    save_recovery_index(host_);
    store().open_tabs.clear();
    ASSERT_TRUE(write_recovery_index_now(store()));
    // If the background write lands first, the quit's write replaces it; if it comes second, its
    // lower number gets it dropped. Either way the tab "Edited" is not in the file.
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_EQ(read_file(index()), "[]");
}

// The mark must also forget the path, since that is what makes it work once per run.
TEST_F(RecoveryIndexWrites, TheCleanQuitMarkRemovesTheLockOnce) {
    auto lock = vorn_files::crash::write_session_lock(dir_.path(), 77);
    ASSERT_TRUE(lock);
    store().lock_path = *lock;
    mark_clean_quit(store());
    EXPECT_FALSE(fs::exists(*lock));
    EXPECT_FALSE(store().lock_path);
    // A second mark does nothing, even when a lock is back.
    ASSERT_TRUE(vorn_files::crash::write_session_lock(dir_.path(), 78));
    // The first mark emptied lock_path, so the lock written with 78 has to survive this call.
    mark_clean_quit(store());
    EXPECT_TRUE(fs::exists(*lock));
}

// Covers the early returns of save_recovery_index and report_index_failure when the host has no
// store.
TEST_F(RecoveryIndexWrites, WithoutAStoreNothingIsWrittenOrReported) {
    host_.office().recovery.reset();
    save_recovery_index(host_);
    report_index_failure(host_, "x");
    EXPECT_TRUE(host_.toasts().empty());
    EXPECT_FALSE(fs::exists(index()));
}

}  // namespace
