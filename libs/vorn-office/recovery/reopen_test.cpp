// Restoring a crashed copy from its slot: the newest point that opens, under the entry's name and format,
// into the reserved tab's work folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/files.hpp"
#include "vorn-files/recovery.hpp"
#include "vorn-office/recovery/reopen.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vorn_office::recover;
namespace rec = vorn_files::recovery;
using vorn_test_support::read_file;
using vorn_test_support::TempDir;

class RestoreForReopen : public ::testing::Test {
  protected:
    void SetUp() override { vorn_platform::logging::capture_log::capture("info"); }
    // Not created in SetUp: writing a point makes it, and the test of a slot without a folder
    // needs it to be missing at first.
    fs::path slot() const { return dir_ / "recovery" / "1-1"; }
    fs::path work() const { return dir_ / "work"; }
    // A plain point written `age` ago; its file.
    fs::path point(std::string_view content, std::chrono::seconds age) {
        rec::RecoveryFolder folder{.folder = slot()};
        auto written =
            rec::write_recovery_point(folder, content, std::nullopt, std::chrono::system_clock::now() - age);
        EXPECT_TRUE(written && *written);
        // EXPECT_TRUE does not stop the test, so a failed write gives an empty path here instead
        // of dereferencing nothing.
        return written && *written ? **written : fs::path();
    }
    TempDir dir_{"vorn-recovery-reopen"};
};

TEST_F(RestoreForReopen, TheNewestPointBecomesTheCopyNamedWithTheEntrysFormat) {
    point("one", 30s);
    point("two", 20s);
    point("three", 10s);
    // Stands for something left from an earlier use of tab id 4; the work folder must be emptied
    // before the copy goes in.
    fs::create_directories(work() / "doc-4" / "stale");
    auto restored =
        restore_for_reopen(Kept{"1-1", "Report.odt", "docx", false, false}, slot(), work(), 4, false);
    ASSERT_TRUE(restored) << restored.error().message;
    ASSERT_TRUE(*restored);
    EXPECT_EQ((*restored)->copy, work() / "doc-4" / "Report.docx");
    EXPECT_EQ(read_file((*restored)->copy), "three");
    EXPECT_FALSE(fs::exists(work() / "doc-4" / "stale"));
    // The time must be the point's own, about 10 seconds back: the moment of the restore would
    // give about 0, the oldest point 30. The tolerance of 2 leaves room for a slow run.
    EXPECT_NEAR(std::chrono::duration<double>(std::chrono::system_clock::now() - (*restored)->time).count(),
                10, 2);
}

TEST_F(RestoreForReopen, AnUnreadableNewestPointFallsBackToTheNextAndItsErrorIsKept) {
    point("older", 20s);
    fs::path newest = point("newest", 10s);
    // The newest point's file is a folder now: it is listed but cannot be read.
    fs::remove(newest);
    fs::create_directories(newest);
    auto restored =
        restore_for_reopen(Kept{"1-1", "Untitled 1", "docx", false, false}, slot(), work(), 2, false);
    ASSERT_TRUE(restored) << restored.error().message;
    ASSERT_TRUE(*restored);
    EXPECT_EQ(read_file((*restored)->copy), "older");
    bool reported = false;
    // For the caller the fallback is a plain success, so only the log tells that a newer point was
    // skipped.
    for (const auto& r : vorn_platform::logging::capture_log::records())
        reported |= r.message.starts_with(
            "recovery: slot 1-1 comes back from an older point; the newest does not open: ");
    EXPECT_TRUE(reported);

    // With no point that opens, the newest's error is the answer and no copy is left behind.
    fs::remove_all(slot());
    fs::path only = point("x", 5s);
    fs::remove(only);
    fs::create_directories(only);
    // Tab id 3 gets a fresh work folder; doc-2 still holds the copy from the first half, so a
    // leftover could not be told apart there.
    auto failed =
        restore_for_reopen(Kept{"1-1", "Untitled 1", "docx", false, false}, slot(), work(), 3, false);
    ASSERT_FALSE(failed);
    // The text must carry the system's error for reading a folder as a file, which shows that the
    // point's own error came through.
    EXPECT_NE(failed.error().message.find("os error 21"), std::string::npos) << failed.error().message;
    EXPECT_FALSE(fs::exists(work() / "doc-3" / "Untitled 1.docx"));
}

TEST_F(RestoreForReopen, ASealedNewestPointOfAnEntryNotMarkedSealedGivesWayToAnOlderPlainOne) {
    point("plain", 20s);
    rec::RecoveryFolder sealed{.folder = slot(), .sealed = true};
    sealed.key.fill(7);
    ASSERT_TRUE(
        rec::write_recovery_point(sealed, "sealed", std::nullopt, std::chrono::system_clock::now() - 10s));
    // restore_for_reopen goes by the entry's sealed flag, not by the files in the slot: with false
    // it asks for no key, so only the plain point can open.
    auto restored = restore_for_reopen(Kept{"1-1", "A", "odt", false, false}, slot(), work(), 1, false);
    ASSERT_TRUE(restored) << restored.error().message;
    ASSERT_TRUE(*restored);
    EXPECT_EQ(read_file((*restored)->copy), "plain");
}

TEST_F(RestoreForReopen, ASlotWithoutPointsOrWithoutAFolderRestoresNothing) {
    auto none = restore_for_reopen(Kept{"1-1", "A", "odt", false, false}, slot(), work(), 1, false);
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_FALSE(*none);
    // A missing slot folder and an empty points folder must give the same answer, a success with
    // nothing inside, which restore_one turns into RestoreEmpty.
    fs::create_directories(slot() / "points");
    none = restore_for_reopen(Kept{"1-1", "A", "odt", false, false}, slot(), work(), 1, false);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST_F(RestoreForReopen, ACopysNameTakesTheFormatAsItsExtension) {
    struct Case {
        std::string name, format, copy;
    };
    // The cases are a different extension, none at all, the same one after a further dot, and a
    // name outside ASCII.
    for (const Case& c :
         {Case{"Report.odt", "docx", "Report.docx"}, Case{"Untitled 1", "docx", "Untitled 1.docx"},
          Case{"a.b.rtf", "rtf", "a.b.rtf"}, Case{"报告", "odt", "报告.odt"}})
        EXPECT_EQ(copy_name(Kept{"1-1", c.name, c.format, false, false}), fs::path(c.copy));
}

}  // namespace
