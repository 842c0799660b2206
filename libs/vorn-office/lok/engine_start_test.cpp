// The engine start's folders and its failures before the window exists.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/child.hpp"
#include "support/files.hpp"
#include "vorn-office/lok/engine_start.hpp"
#include "vorn-platform/startup.hpp"

namespace {

namespace fs = std::filesystem;
using vorn_office::lok::reset_work_folder;

// A file with its folders.
void put(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    vorn_test_support::write_file(path, bytes);
}

TEST(WorkFolder, IsEmptiedOfWhatAnEarlierRunLeft) {
    vorn_test_support::TempDir data("vorn-work");
    // One file in a subfolder and one directly in "work": the removal has to take nested content
    // as well as loose files.
    put(data.path() / "work" / "doc-3" / "save.docx", "old");
    put(data.path() / "work" / "stray", "old");
    auto work = reset_work_folder(data.path());
    ASSERT_TRUE(work) << work.error().message;
    EXPECT_EQ(*work, data.path() / "work");
    EXPECT_TRUE(fs::is_directory(*work));
    EXPECT_TRUE(fs::is_empty(*work));
    // A second start with nothing there makes it again.
    fs::remove(*work);
    // Takes the branch where symlink_status finds nothing: the removal is skipped, and the
    // leftover "no such file" code must not fail the call.
    ASSERT_TRUE(reset_work_folder(data.path()));
    EXPECT_TRUE(fs::is_directory(*work));
}

TEST(WorkFolder, ALinkIsRemovedAsALinkAndItsTargetKeepsItsContent) {
    vorn_test_support::TempDir data("vorn-work");
    put(data.path() / "elsewhere" / "keep.txt", "mine");
    // The target has content, so a removal that followed the link would show as a lost keep.txt.
    fs::create_directory_symlink(data.path() / "elsewhere", data.path() / "work");
    auto work = reset_work_folder(data.path());
    ASSERT_TRUE(work) << work.error().message;
    // is_directory follows links and would pass for the old link too, so the link itself is ruled
    // out first.
    EXPECT_FALSE(fs::is_symlink(*work));
    EXPECT_TRUE(fs::is_directory(*work));
    EXPECT_TRUE(fs::is_empty(*work));
    EXPECT_TRUE(fs::exists(data.path() / "elsewhere" / "keep.txt"));
}

TEST(WorkFolder, AFileInItsPlaceFailsWithTheSystemsText) {
    vorn_test_support::TempDir data("vorn-work");
    put(data.path() / "blocker", "x");
    // "work" below a regular file can be neither tested nor made.
    auto work = reset_work_folder(data.path() / "blocker");
    // Looking up "blocker/work" gives "not a directory", which differs from the tolerated "no such
    // file", so the call returns at its first check, before any removal or creation.
    ASSERT_FALSE(work);
    EXPECT_NE(work.error().message.find("Not a directory"), std::string::npos) << work.error().message;
    EXPECT_TRUE(fs::is_regular_file(data.path() / "blocker"));
}

TEST(EngineStart, AMissingEngineEndsTheProgramWithItsOwnTextAndNoPrefix) {
    vorn_test_support::TempDir data("vorn-start");
    // fatal ends the process, so the body runs in a captured child, which also keeps the
    // environment changes away from other tests.
    auto run = vorn_test_support::run_captured([&] {
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        ::setenv("VORN_LOK_DIR", (data.path() / "no-engine").c_str(), 1);
        ::setenv("VORN_NO_DIALOG", "1", 1);
        auto engine = vorn_office::lok::start_engine(vorn::AppKind::Doc);
        if (!engine) vorn_platform::startup::fatal(vorn::AppKind::Doc, engine.error().message);
        // Reached only when start_engine succeeds or fatal returns; the exit code 0 then fails the
        // check for 1.
        return 0;
    });
    EXPECT_EQ(vorn_test_support::exit_code(run.status), 1) << run.err;
    const std::string expected = "VORN_LOK_DIR " + (data.path() / "no-engine").string() + " does not exist";
    // The blank lines on both sides pin the whole message: a prefix or suffix on its line would
    // break the match.
    EXPECT_NE(run.err.find("\n\n" + expected + "\n\n"), std::string::npos) << run.err;
    // That wording belongs to the background check, which is not spawned when the engine folder
    // lookup fails.
    EXPECT_EQ(run.err.find("did not start: "), std::string::npos) << run.err;
    // The work folder was made before the engine was looked for.
    EXPECT_TRUE(fs::is_directory(data.path() / "VornOffice" / "vorn-doc" / "work"));
}

}  // namespace
