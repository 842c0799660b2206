/*
 * Runs the registry against real files in a temporary directory, because matching depends on what
 * the file system reports for links, moves and broken paths. The tests open files through two
 * helpers, one expecting a new entry and one asking for the holder's id, and also check the log
 * lines and the entry count.
 */
#include "vorn-files/session/registry.hpp"

#include <gtest/gtest.h>

#include "vorn-files/files_test_support.hpp"

namespace fs = std::filesystem;
using namespace vorn_files::session::registry;
using namespace vorn_files::testing;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

constexpr std::string_view kRegistryTarget = "vorn_files::session::registry";

// GoogleTest builds a new fixture for each test, so ids start again at 1 and no entries carry
// over. The log capture is cleared in SetUp for the same reason.
struct Registry : ::testing::Test {
    TempDir dir;
    fs::path file = dir / "report.odt";
    SessionRegistry registry;
    void SetUp() override {
        capture_log::capture("trace");
        capture_log::clear();
        write_file(file, "text");
    }
    std::uint64_t opened(const fs::path& p) {
        auto check = registry_open_check(registry, p, false);
        EXPECT_TRUE(check && std::holds_alternative<Opened>(*check));
        // 0 stands for failure: next_id starts at 1, so no entry gets it.
        return check && std::holds_alternative<Opened>(*check) ? std::get<Opened>(*check).id : 0;
    }
    // Gives nullopt for an error as well as for a new entry. Asking about a file that is not open
    // therefore adds it to the registry.
    std::optional<std::uint64_t> focused(const fs::path& p) {
        auto check = registry_open_check(registry, p, false);
        if (!check || !std::holds_alternative<Focus>(*check)) return std::nullopt;
        return std::get<Focus>(*check).id;
    }
};

TEST_F(Registry, TheSameDocumentByAnyPath) {
    std::uint64_t id = opened(file);
    fs::create_symlink(file, dir / "link.odt");
    fs::create_hard_link(file, dir / "hard.odt");
    // The symlink and this path resolve to the same canonical path as the file. The hard link
    // keeps a canonical path of its own and can match only by device and inode.
    fs::path relative_twin = dir / "." / "report.odt";
    for (const fs::path& p : {dir / "link.odt", dir / "hard.odt", relative_twin}) {
        // Cleared on each pass so the expected line must come from this path's check.
        capture_log::clear();
        EXPECT_EQ(focused(p), id) << p;
        EXPECT_TRUE(logged(kRegistryTarget, "sessions: " + p.string() + " is open as " + std::to_string(id) +
                                                "; focusing it"));
    }
    // Moved on disk after it was opened: the old path is gone, the stored identity finds it.
    fs::rename(file, dir / "moved.odt");
    EXPECT_EQ(focused(dir / "moved.odt"), id);
    // Four focusing checks added nothing to the one entry.
    EXPECT_EQ(registry.entries.size(), 1u);
}

TEST_F(Registry, ViewsMissingPathsRenameAndRemove) {
    std::uint64_t id = opened(file);
    auto view = registry_open_check(registry, file, true);
    ASSERT_TRUE(view && std::holds_alternative<View>(*view));
    // The view is an entry of its own: the file has id 1 and the view id 2.
    EXPECT_GT(std::get<View>(*view).id, id);
    EXPECT_TRUE(logged(kRegistryTarget, "sessions: " + file.string() + " also opens as read-only view " +
                                            std::to_string(std::get<View>(*view).id)));
    registry_remove(registry, std::get<View>(*view).id);

    auto missing = registry_open_check(registry, dir / "none.odt", false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, vorn::ErrorKind::NotFound);
    // The missing path failed while its key was being built, so neither an entry nor an id was
    // used up.
    EXPECT_EQ(registry.entries.size(), 1u);

    // Save As to another file: the old file (still there) no longer answers with the tab, the new one does.
    fs::path copy = dir / "copy.odt";
    write_file(copy, "text");
    ASSERT_TRUE(registry_rename(registry, id, copy));
    EXPECT_EQ(focused(copy), id);
    std::uint64_t again = opened(file);
    // The renamed entry now points at the copy, so the old file gets a new entry with id 3.
    // Focusing in between took no id.
    EXPECT_GT(again, id);
    EXPECT_FALSE(registry_rename(registry, id, dir / "none.odt"));
    // The failed rename left the entry's key on the copy.
    EXPECT_EQ(focused(copy), id);

    registry_remove(registry, id);
    std::uint64_t fresh = opened(copy);
    // With the entry removed, the copy opens as new with id 4 rather than reusing 1.
    EXPECT_GT(fresh, again);
}

TEST_F(Registry, AnUnreadableEntryFailsOnlyWithoutAMatch) {
    std::uint64_t first = opened(file);
    fs::path locked = dir / "locked";
    fs::create_directories(locked);
    write_file(locked / "b.odt", "b");
    opened(locked / "b.odt");
    // A path through a file where a folder should be: ENOTDIR, not "not found".
    registry.entries[1].key.path = file / "b.odt";
    fs::path other = dir / "other.odt";
    write_file(other, "o");
    // The first entry is readable but a different file and the second cannot be checked, so the
    // search ends with the stored error.
    auto failed = registry_open_check(registry, other, false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().os_code, ENOTDIR);
    EXPECT_EQ(registry.entries.size(), 2u);
    // The same broken entry does no harm here, since the first entry matches by path.
    EXPECT_EQ(focused(file), first);
}

}  // namespace
