// The recovery store at start: how the previous run ended, what of its index is kept, what is pruned, and
// this run's session lock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "vorn-office/recovery/store.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/testing/gui_test.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorn_office::recover;
using vorn_qt::testing::logged;
using vorn_test_support::read_file;
using vorn_test_support::TempDir;
using vorn_test_support::write_file;
namespace capture_log = vorn_platform::logging::capture_log;

// Passed in as this run's process id, so that the lock text can be checked as the fixed "open
// 4242".
constexpr pid_t kPid = 4242;

// The id of a process that has already ended: the child exits at once and waitpid reaps it, so a
// lock naming this id points at no running process unless the system hands the id out again.
pid_t gone_pid() {
    pid_t pid = ::fork();
    // _exit skips the exit handlers and stream flushes that the child inherited from the test
    // process.
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Sorted, because directory iteration promises no order; a folder that does not exist reads as an
// empty list.
std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every test gets its own temporary folder, and the app folder inside it is missing until a test
// or the store creates it. Logging is captured from the info level up because the verdict on the
// last run is one of the things checked.
class RecoveryStoreAtStart : public ::testing::Test {
  protected:
    void SetUp() override {
        capture_log::capture("info");
        capture_log::clear();
    }
    fs::path app() const { return dir_ / "vorn-doc"; }
    fs::path recovery() const { return app() / "recovery"; }
    void slot_folder(std::string_view slot) { write_file_in(recovery() / slot / "points" / "1.bin", "x"); }
    static void write_file_in(const fs::path& path, std::string_view bytes) {
        fs::create_directories(path.parent_path());
        write_file(path, bytes);
    }
    // A held entry A, an entry B and a stray folder beside them.
    void two_entries_and_a_stray() {
        // B leaves `held` out, which reads as false. After a clean end 1-1 therefore stays, while
        // 1-2 goes as unheld and the stray folder as named by no entry.
        write_file_in(recovery() / "index.json",
                      R"([{"slot":"1-1","name":"A.odt","format":"odt","sealed":false,"held":true},)"
                      R"({"slot":"1-2","name":"B","format":"docx","sealed":false}])");
        slot_folder("1-1");
        slot_folder("1-2");
        slot_folder("stray");
        // A plain file beside the folders shows that pruning takes folders only.
        write_file_in(recovery() / "notes.txt", "kept");
    }

    TempDir dir_{"vorn-recovery-store"};
};

// Nothing is set up here: without a lock the previous run reads as clean, and neither the missing
// index nor the missing recovery folder is an error.
TEST_F(RecoveryStoreAtStart, TheFirstStartReadsCleanAndWritesTheLockIntoANewAppFolder) {
    auto store = open_recovery_store_at(app(), kPid);
    ASSERT_TRUE(store) << store.error().message;
    EXPECT_FALSE(logged("recovery: the last run ended Clean", "vorn_office::recover").empty());
    EXPECT_TRUE(store->last_run.empty());
    EXPECT_EQ(store->lock_path, app() / "session.lock");
    EXPECT_EQ(read_file(app() / "session.lock"), "open 4242");
    EXPECT_EQ(recovery_dir(*store, "1-2"), app() / "recovery" / "1-2");
}

// A missing lock and a discarded one have to prune alike, so both passes build the same folders
// and expect the same result.
TEST_F(RecoveryStoreAtStart, AfterACleanOrDiscardedEndOnlyHeldEntriesAndTheirFoldersStay) {
    for (std::optional<std::string> lock :
         {std::optional<std::string>(), std::optional<std::string>("discarded 3")}) {
        fs::remove_all(app());
        two_entries_and_a_stray();
        if (lock) write_file(app() / "session.lock", *lock);
        auto store = open_recovery_store_at(app(), kPid);
        ASSERT_TRUE(store) << store.error().message;
        ASSERT_EQ(store->last_run.size(), 1u);
        EXPECT_EQ(store->last_run[0].slot, "1-1");
        EXPECT_EQ(folder_names(recovery()), (std::vector<std::string>{"1-1", "index.json", "notes.txt"}));
        EXPECT_EQ(read_file(recovery() / "1-1" / "points" / "1.bin"), "x");
    }
    // The capture is not cleared between the passes, so the record of the second one is still
    // there after the loop.
    EXPECT_FALSE(logged("recovery: the last run ended Discarded", "vorn_office::recover").empty());
}

// The only entry is not held, so none is left after the filter and prune takes the branch that
// removes the folder whole, index.json included.
TEST_F(RecoveryStoreAtStart, ACleanEndWithNothingHeldRemovesTheWholeRecoveryFolder) {
    write_file_in(recovery() / "index.json", R"([{"slot":"1-2","name":"B","format":"docx","sealed":false}])");
    slot_folder("1-2");
    auto store = open_recovery_store_at(app(), kPid);
    ASSERT_TRUE(store) << store.error().message;
    EXPECT_TRUE(store->last_run.empty());
    EXPECT_FALSE(fs::exists(recovery()));
}

TEST_F(RecoveryStoreAtStart, AfterACrashEveryEntryStaysAndNothingIsRemoved) {
    two_entries_and_a_stray();
    // "open" with the id of a process that has ended is what makes the previous run read as
    // crashed.
    write_file(app() / "session.lock", "open " + std::to_string(gone_pid()));
    auto store = open_recovery_store_at(app(), kPid);
    ASSERT_TRUE(store) << store.error().message;
    EXPECT_FALSE(logged("recovery: the last run ended Crashed", "vorn_office::recover").empty());
    ASSERT_EQ(store->last_run.size(), 2u);
    // Entries keep the order of the index, and the unheld B is passed on too, since the filter on
    // `held` runs only after a clean or discarded end.
    EXPECT_EQ(store->last_run[1].slot, "1-2");
    EXPECT_FALSE(store->last_run[1].held);
    EXPECT_EQ(folder_names(recovery()),
              (std::vector<std::string>{"1-1", "1-2", "index.json", "notes.txt", "stray"}));
    EXPECT_EQ(read_file(app() / "session.lock"), "open 4242");
}

TEST_F(RecoveryStoreAtStart, ADamagedIndexIsMovedAsideAndTheRunReadsAsCrashedWithItsFoldersKept) {
    // Among the contents are text after a closed array, a key given twice in one entry and bytes
    // that are not JSON. No lock is written, so the lock alone would read as clean; that 1-2 and
    // the stray folder survive shows that the damaged index overrides it.
    for (std::string damaged :
         {"[]x", R"([{"slot":"1-1","slot":"1-2","name":"B","format":"docx","sealed":false}])", "\x89PNG",
          ""}) {
        fs::remove_all(app());
        two_entries_and_a_stray();
        write_file(recovery() / "index.json", damaged);
        // Cleared in each pass, so that the error record found below belongs to this content and
        // not to an earlier one.
        capture_log::clear();
        auto store = open_recovery_store_at(app(), kPid);
        ASSERT_TRUE(store) << damaged << ": " << store.error().message;
        EXPECT_TRUE(store->last_run.empty());
        auto names = folder_names(recovery());
        // Sorted, the moved index stands third, between 1-2 and notes.txt; five names also mean
        // that no index.json is left beside it.
        ASSERT_EQ(names.size(), 5u) << damaged;
        EXPECT_TRUE(names[2].starts_with("index.json.bad-")) << names[2];
        EXPECT_EQ(read_file(recovery() / names[2]), damaged);
        EXPECT_EQ((std::vector<std::string>{names[0], names[1], names[3], names[4]}),
                  (std::vector<std::string>{"1-1", "1-2", "notes.txt", "stray"}));
        EXPECT_EQ(read_file(app() / "session.lock"), "open 4242");
        bool reported = false;
        for (const auto& r : capture_log::records())
            reported |= r.level == vorn_platform::logging::Level::Error &&
                        r.message.starts_with("recovery: the index is damaged (");
        EXPECT_TRUE(reported) << damaged;
        // The next clean start reads no index and prunes as usual.
        fs::remove(app() / "session.lock");
        // With the lock gone the verdict is clean, and without an index no entry is kept, so this
        // opening removes the whole recovery folder, the index moved aside included.
        auto next = open_recovery_store_at(app(), kPid);
        ASSERT_TRUE(next) << next.error().message;
        EXPECT_TRUE(next->last_run.empty());
    }
}

TEST_F(RecoveryStoreAtStart, AnUnreadableLockOrIndexTurnsRecoveryOffAndLeavesTheOldLock) {
    // A folder in the lock's place.
    fs::create_directories(app() / "session.lock");
    EXPECT_FALSE(open_recovery_store_at(app(), kPid));
    fs::remove(app() / "session.lock");

    // The byte 0xff never occurs in UTF-8, so the lock cannot be read as text, and the opening
    // fails instead of guessing how the run ended.
    write_file(app() / "session.lock", "open 7\xff");
    auto not_utf8 = open_recovery_store_at(app(), kPid);
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().message, "stream did not contain valid UTF-8");

    // An index that cannot be read at all (a folder in its place) is not a damaged one: nothing moves.
    write_file(app() / "session.lock", "open 7");
    // Reading a folder fails with something other than NotFound, so the opening returns before
    // set_aside and before the lock is written. The old "open 7" stays for the next start to
    // judge.
    fs::create_directories(recovery() / "index.json");
    EXPECT_FALSE(open_recovery_store_at(app(), kPid));
    EXPECT_TRUE(fs::is_directory(recovery() / "index.json"));
    EXPECT_EQ(read_file(app() / "session.lock"), "open 7");
}

}  // namespace
