/*
 * Runs the storage functions against real files and checks what is left on disk, what they return
 * and what they log. All tests but the last make a DataHome, lay files under home.app() and call
 * the functions for AppKind::Doc. Cases that need a refused permission or a changed user run in a
 * child process, which reports its finding through the exit code. Log checks depend on
 * capture_log::capture being called before the storage functions, since info_messages reads the
 * captured records.
 */
#include "vorn-platform/storage.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "vorn-platform/core_test_support.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform;
using namespace vorn_platform::storage;
using vorn_platform::testing::DataHome;
using vorn_platform::testing::read_file;
using vorn_platform::testing::write_file;

namespace {

// Sorted because directory_iterator gives entries in no fixed order, and the tests compare the
// whole list.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps only the records whose target is the storage module, so lines logged by other code don't
// disturb the exact comparisons below.
std::vector<std::string> info_messages() {
    std::vector<std::string> out;
    for (auto& r : logging::capture_log::records())
        if (r.target == "vorn_platform::storage") out.push_back(r.message);
    return out;
}

}  // namespace

// The inner block is the lifetime under test: the file must exist up to its closing brace and be
// gone after it. The path is copied to kept because the TempFile no longer exists when the last
// checks run.
TEST(TempFile, NameCloseOnExecAndDeletedWhenDropped) {
    DataHome home;
    fs::create_directories(home.app());
    fs::path kept;
    {
        auto file = temp_file_in(home.app(), ".tmp", ".part", 6);
        ASSERT_TRUE(file.has_value()) << file.error().message;
        kept = file->path();
        EXPECT_TRUE(std::regex_match(kept.filename().string(), std::regex(R"(\.tmp[A-Za-z0-9]{6}\.part)")));
        EXPECT_EQ(kept.parent_path(), home.app());
        EXPECT_NE(::fcntl(file->fd(), F_GETFD) & FD_CLOEXEC, 0);
        struct stat st {};
        ASSERT_EQ(::stat(kept.c_str(), &st), 0);
        // The umask can only be read by setting it, so it is set to 0 and put back at once. With a
        // umask of 022 the expected mode is 0666 & ~022 = 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
        ASSERT_TRUE(file->write_all("abc").has_value());
        // Ownership passes to moved, so the file has to survive the move and be deleted by moved
        // at the end of the block; the moved-from object is destroyed there too and has nothing
        // left to delete.
        TempFile moved = std::move(*file);
        EXPECT_TRUE(fs::exists(kept));
    }
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(names_in(home.app()).empty());
}

// The checks come after the TempFile is destroyed. A destructor that still deleted after persist
// would take the target away, and a copy instead of a rename would leave a second name in the
// folder.
TEST(TempFile, PersistReplacesTheTargetAndKeepsTheFile) {
    DataHome home;
    fs::create_directories(home.app());
    write_file(home.app() / "target", "old");
    {
        auto file = temp_file_in(home.app(), "t", "", 4);
        ASSERT_TRUE(file.has_value());
        ASSERT_TRUE(file->write_all("new").has_value());
        ASSERT_TRUE(file->sync().has_value());
        ASSERT_TRUE(file->persist(home.app() / "target").has_value());
    }
    EXPECT_EQ(read_file(home.app() / "target"), "new");
    EXPECT_EQ(names_in(home.app()), std::vector<std::string>{"target"});
}

TEST(TempFile, CreationFailuresNameTheFolder) {
    DataHome home;
    fs::create_directories(home.app());
    // The folder is never made, so creation fails with ENOENT, which is os error 2. The kind must
    // stay NotFound although the message gains the folder.
    auto missing = temp_file_in(home.app() / "missing", ".tmp", "", 6);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, vorn::ErrorKind::NotFound);
    EXPECT_EQ(missing.error().message,
              "No such file or directory (os error 2) at path " + (home.app() / "missing").string());

    // Without random characters there is one name only; when it exists every try clashes.
    write_file(home.app() / "fixed", "");
    auto clash = temp_file_in(home.app(), "fixed", "", 0);
    ASSERT_FALSE(clash.has_value());
    EXPECT_EQ(clash.error().kind, vorn::ErrorKind::AlreadyExists);
    EXPECT_EQ(clash.error().message, "too many temporary files exist at path " + home.app().string());
    EXPECT_EQ(read_file(home.app() / "fixed"), "");
}

TEST(TempFile, ATakenNameIsRetriedUnderAnother) {
    DataHome home;
    fs::create_directories(home.app());
    // One random character: 61 of the 62 names are taken, so only the last one can be made.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Leaves out the alphabet's first character, so "xA" is the one free name. Each draw hits it
    // with a chance of 1 in 62, so the 65536 tries allowed make a miss practically impossible.
    for (char c : alphabet.substr(1)) write_file(home.app() / (std::string("x") + c), "");
    auto file = temp_file_in(home.app(), "x", "", 1);
    ASSERT_TRUE(file.has_value()) << file.error().message;
    EXPECT_EQ(file->path().filename(), "xA");

    // A relative folder is taken from the working folder.
    auto old = fs::current_path();
    // The working folder belongs to the whole process, so it is changed for this one call and
    // restored before any assertion can leave the test early. The later exists check therefore
    // also shows that the stored path no longer depends on it.
    fs::current_path(home.app());
    auto relative = temp_file_in(".", ".tmp", "", 6);
    fs::current_path(old);
    ASSERT_TRUE(relative.has_value());
    EXPECT_TRUE(relative->path().is_absolute());
    EXPECT_TRUE(fs::exists(relative->path()));
}

// Both links would spoil the sum if followed: one leads to 100000 bytes outside the app folder,
// the other to a folder above the one being measured, which would make the walk go round in a
// circle.
TEST(PathSize, DoesNotFollowLinks) {
    DataHome home;
    auto outside = home.root() / "big";
    write_file(outside, std::string(100000, 'x'));
    write_file(home.app() / "vorn.log", std::string(123, 'l'));
    write_file(home.app() / "recovery" / "a" / "point", std::string(1000, 'p'));
    write_file(home.app() / "recovery" / "index", std::string(24, 'i'));
    fs::create_symlink(outside, home.app() / "recovery" / "a" / "link");
    fs::create_directory_symlink(home.root(), home.app() / "recovery" / "loop");

    // A link's own size is the length of the path it holds, which changes with where the test home
    // lies, so it is measured with lstat instead of being written as a number.
    const auto link_size = [](const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return static_cast<std::uint64_t>(st.st_size);
    };
    std::uint64_t links =
        link_size(home.app() / "recovery" / "a" / "link") + link_size(home.app() / "recovery" / "loop");

    auto usage = storage_usage(vorn::AppKind::Doc);
    ASSERT_TRUE(usage.has_value()) << usage.error().message;
    // The recovery sum is 1000 bytes of point plus 24 of index, 1024, plus the two links
    // themselves. Log has to come first, since the vectors are compared in order.
    EXPECT_EQ(*usage, (std::vector<Usage>{{StorageKind::Log, 123}, {StorageKind::Recovery, 1024 + links}}));
    EXPECT_EQ(path_size(home.app() / "nothing-here").value(), 0u);
    EXPECT_EQ(path_size(home.app() / "vorn.log").value(), 123u);
}

TEST(StorageUsage, MissingAppFolderAndUnlistableRecovery) {
    DataHome home;
    auto empty = storage_usage(vorn::AppKind::Doc);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, (std::vector<Usage>{{StorageKind::Log, 0}, {StorageKind::Recovery, 0}}));

    // A recovery folder that cannot be listed fails the whole measure, though the log came first. Root lists
    // anything, so the measure runs in a child that gave up root.
    write_file(home.app() / "vorn.log", "x");
    write_file(home.app() / "recovery" / "closed" / "p", "y");
    // The child may run as another user, who must be able to pass through the root folder;
    // otherwise the refusal could come from there and not from the closed folder.
    fs::permissions(home.root(), fs::perms(0755));
    fs::permissions(home.app() / "recovery" / "closed", fs::perms::none);
    int status = vorn_platform::testing::run_in_child([] {
        // The exit codes tell the cases apart: 3 when root could not be given up, 1 when the
        // measure succeeded, 2 when it failed with another kind, 0 for the expected refusal. When
        // the tests don't run as root, setuid is skipped.
        if (::getuid() == 0 && ::setuid(65534) != 0) return 3;
        auto usage = storage_usage(vorn::AppKind::Doc);
        if (usage) return 1;
        return usage.error().kind == vorn::ErrorKind::PermissionDenied ? 0 : 2;
    });
    fs::permissions(home.app() / "recovery" / "closed", fs::perms(0755));
    // WEXITSTATUS means something only after a normal exit, so a child ended by a signal is caught
    // here first.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ClearStorage, RecoveryMarkerAndClearAtStart) {
    logging::capture_log::capture("info");
    DataHome home;
    fs::create_directories(home.app());

    // No marker: nothing changes, nothing is logged.
    write_file(home.app() / "recovery" / "p", "point");
    ASSERT_TRUE(clear_recovery_if_asked(vorn::AppKind::Doc).has_value());
    EXPECT_TRUE(fs::exists(home.app() / "recovery" / "p"));
    EXPECT_TRUE(info_messages().empty());

    // Twice in a row: one empty marker.
    write_file(home.app() / ".clear-recovery", "stale content");
    // The marker already exists with other content, so the first call must empty it and the second
    // must accept an empty one.
    ASSERT_TRUE(clear_storage(vorn::AppKind::Doc, StorageKind::Recovery).has_value());
    ASSERT_TRUE(clear_storage(vorn::AppKind::Doc, StorageKind::Recovery).has_value());
    EXPECT_EQ(read_file(home.app() / ".clear-recovery"), "");
    EXPECT_EQ(clear_pending(vorn::AppKind::Doc, StorageKind::Recovery).value(), true);
    EXPECT_EQ(clear_pending(vorn::AppKind::Doc, StorageKind::Log).value(), false);
    EXPECT_TRUE(fs::exists(home.app() / "recovery" / "p"));  // only at the next start

    // The clear removes a link, not what it points at.
    auto outside = home.root() / "outside";
    write_file(outside, "keep me");
    fs::create_symlink(outside, home.app() / "recovery" / "link");
    ASSERT_TRUE(clear_recovery_if_asked(vorn::AppKind::Doc).has_value());
    EXPECT_FALSE(fs::exists(home.app() / "recovery"));
    EXPECT_FALSE(fs::exists(home.app() / ".clear-recovery"));
    EXPECT_EQ(read_file(outside), "keep me");

    // A marker without a recovery folder is removed and logged.
    ASSERT_TRUE(clear_storage(vorn::AppKind::Doc, StorageKind::Recovery).has_value());
    ASSERT_TRUE(clear_recovery_if_asked(vorn::AppKind::Doc).has_value());
    EXPECT_FALSE(fs::exists(home.app() / ".clear-recovery"));
    // Three requests and two clears give five lines in call order. The very first
    // clear_recovery_if_asked adds none, because it found no marker.
    EXPECT_EQ(info_messages(), (std::vector<std::string>{
                                   "storage: Recovery clears at the next start",
                                   "storage: Recovery clears at the next start",
                                   "storage: Recovery cleared as asked",
                                   "storage: Recovery clears at the next start",
                                   "storage: Recovery cleared as asked",
                               }));
}

TEST(ClearStorage, FailedClearKeepsTheMarker) {
    DataHome home;
    // A `recovery` folder that cannot be deleted (its entry lies in a folder without write permission).
    write_file(home.app() / "recovery" / "locked" / "p", "x");
    write_file(home.app() / ".clear-recovery", "");
    fs::permissions(home.root(), fs::perms(0755));
    fs::permissions(home.suite(), fs::perms(0755));
    // The app folder is open to everyone so that the child could delete the marker if the code
    // tried. Its survival then proves the order of the steps and not a missing permission.
    fs::permissions(home.app(), fs::perms(0777));
    // Mode 0555 lets the folder be listed and entered but not changed, so unlinking p inside it is
    // refused.
    fs::permissions(home.app() / "recovery" / "locked", fs::perms(0555));
    int status = vorn_platform::testing::run_in_child([] {
        if (::getuid() == 0 && ::setuid(65534) != 0) return 3;
        auto cleared = clear_recovery_if_asked(vorn::AppKind::Doc);
        if (cleared) return 1;
        return cleared.error().kind == vorn::ErrorKind::PermissionDenied ? 0 : 2;
    });
    fs::permissions(home.app() / "recovery" / "locked", fs::perms(0755));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(home.app() / ".clear-recovery"));
}

TEST(ClearStorage, LogIsEmptiedAtOnce) {
    logging::capture_log::capture("info");
    DataHome home;
    // With no log file the clear reports NotFound instead of creating an empty one.
    auto missing = clear_storage(vorn::AppKind::Doc, StorageKind::Log);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, vorn::ErrorKind::NotFound);

    write_file(home.app() / "vorn.log", "line one\nline two\n");
    ASSERT_TRUE(clear_storage(vorn::AppKind::Doc, StorageKind::Log).has_value());
    EXPECT_EQ(fs::file_size(home.app() / "vorn.log"), 0u);
    EXPECT_EQ(info_messages(), std::vector<std::string>{"storage: Log cleared"});
    // The log is cleared on the spot, so no marker may be left for the next start.
    EXPECT_FALSE(fs::exists(home.app() / ".clear-vorn.log"));
}

TEST(Storage, NoHomeIsAFailureOfKindOther) {
    int status = vorn_platform::testing::run_in_child([] {
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        // Removing the variables is not enough if the user's account entry still names a home, so
        // the child also switches to a user id expected to have none.
        if (::getuid() == 0 && ::setuid(54321) != 0) return 3;
        // Without root the switch can't be made, and the child ends with 0 before checking
        // anything.
        if (::getuid() != 54321) return 0;
        auto usage = storage_usage(vorn::AppKind::Doc);
        auto pending = clear_pending(vorn::AppKind::Doc, StorageKind::Recovery);
        if (usage || pending) return 1;
        bool ok = usage.error().kind == vorn::ErrorKind::Other &&
                  usage.error().message == "no home directory" &&
                  pending.error().kind == vorn::ErrorKind::Other;
        return ok ? 0 : 2;
    });
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
