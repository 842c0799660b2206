/*
 * Runs the saves on real files in a temporary folder and checks the resulting bytes, modes,
 * owners, log lines and leftover temporary files. Two hooks create conditions that a healthy local
 * disk does not offer: at_step runs code in the middle of atomic_save, and volume_type makes a
 * local folder count as a network one. Both are plain function pointers, so their lambdas capture
 * nothing and reach data through globals or statics. Cases that kill the writer, drop privileges
 * or lower a limit run in a child process, which keeps the test process unchanged. Changing owners
 * and becoming another user need root.
 */
#include "vorn-files/save.hpp"

#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "vorn-files/files_test_support.hpp"

namespace fs = std::filesystem;
using namespace vorn_files::save;
using namespace vorn_files::testing;
using vorn_files::session::disk_stamp;
namespace capture_log = vorn_platform::logging::capture_log;
namespace seams = vorn_files::save::testing;

namespace {

constexpr std::string_view kSaveTarget = "vorn_files::save";
// Used as the group id as well as the user id.
constexpr uid_t kNobody = 65534;

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, and the backup test reads the result by index.
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t temps_in(const fs::path& folder) {
    std::size_t n = 0;
    // Ten characters are ".tmp" plus the 6 that atomic_save asks temp_file_in for.
    for (const auto& name : names_in(folder)) n += name.starts_with(".tmp") && name.size() == 10;
    return n;
}

std::string pattern(std::size_t size, char seed) {
    std::string s(size, '\0');
    // The offsets from the seed run 0, 34, 68, 5 and repeat only after 97 bytes. Two seeds differ
    // at each position, so a shifted, truncated or mixed file does not compare equal.
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + (i * 131) % 97);
    return s;
}

struct Save : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        capture_log::capture("trace");
        // Log lines of an earlier test would otherwise satisfy a later check.
        capture_log::clear();
    }
    void TearDown() override {
        // The hooks belong to the process, not to the fixture, and would stay active in the next
        // test.
        seams::at_step = nullptr;
        seams::volume_type = nullptr;
    }
};

// The writer is killed at each step: the target is the old file or the new one, whole, never a mix.
struct KilledWriter : Save, ::testing::WithParamInterface<seams::Step> {};

// A global because the hook cannot capture; it is set before the child starts, so the child sees
// the value.
seams::Step g_kill_at;

TEST_P(KilledWriter, LeavesTheTargetWhole) {
    fs::path target = dir / "doc.odt";
    // The new content is 1048576 bytes against 300000, so a partly replaced file would show in its
    // length too.
    const std::string old_bytes = pattern(300000, 'a');
    const std::string new_bytes = pattern(1 << 20, 'k');
    write_file(target, old_bytes);
    g_kill_at = GetParam();
    int status = run_in_child([&] {
        seams::at_step = [](seams::Step s, const fs::path&) {
            // SIGKILL cannot be caught and runs no destructors, so nothing in the writer gets to
            // tidy up.
            if (s == g_kill_at) ::raise(SIGKILL);
        };
        (void)atomic_save(target, new_bytes, 3);
        return 0;
    });
    // Also proves that the step was reached: a child whose hook never fired would return 0 and
    // exit normally.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    std::string now = read_file(target);
    // Compared with == inside EXPECT_TRUE, so a failure does not print a megabyte of text.
    if (GetParam() == seams::Step::Renamed)
        EXPECT_TRUE(now == new_bytes);
    else
        EXPECT_TRUE(now == old_bytes);
    // A writer that died before its rename leaves at most its own temporary file.
    EXPECT_LE(temps_in(dir.path()), GetParam() == seams::Step::Renamed ? 0u : 1u);
}

// A step added to the enum must be added here too, or no writer is killed at it.
INSTANTIATE_TEST_SUITE_P(Steps, KilledWriter,
                         ::testing::Values(seams::Step::Created, seams::Step::Written, seams::Step::Synced,
                                           seams::Step::Renamed));

TEST_F(Save, ModesOwnersAndLinksAreKept) {
    fs::path fresh = dir / "new.odt";
    // No NewFile is given, so the default Private applies and the file keeps its 0600.
    auto stamp = atomic_save(fresh, "new", 7);
    ASSERT_TRUE(stamp) << stamp.error().message;
    EXPECT_EQ(mode_of(fresh), 0600u);
    // The stamp was taken from the open temporary file before the rename; reading it by path
    // afterwards must give the same.
    EXPECT_EQ(*stamp, disk_stamp(fresh).value());
    EXPECT_TRUE(logged(kSaveTarget, "files: saved revision 7 to " + fresh.string()));

    // 02755 under another owner checks the order inside atomic_save: changing the owner clears the
    // set-group-id bit, so a mode set before the owner would end as 0755.
    struct Case {
        unsigned mode;
        uid_t owner;
    } cases[] = {{0644, 0}, {0664, 0}, {0640, kNobody}, {02755, kNobody}};
    for (const auto& c : cases) {
        // to_string writes the mode in decimal, so 0644 gives the name "mode-420".
        fs::path p = dir / ("mode-" + std::to_string(c.mode));
        write_file(p, "old");
        // Owner before mode here too, or the chown would strip the bit that the case is about.
        ASSERT_EQ(::chown(p.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(p.c_str(), c.mode), 0);
        ASSERT_TRUE(atomic_save(p, "replaced", 0));
        struct stat st {};
        ::stat(p.c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.mode;
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.owner);
        EXPECT_EQ(read_file(p), "replaced");
    }

    // Through a link: the link stays, the file it names is replaced.
    fs::path real = dir / "real.odt";
    fs::path link = dir / "link.odt";
    write_file(real, "old");
    fs::create_symlink(real, link);
    ASSERT_TRUE(atomic_save(link, "through the link", 0));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), "through the link");
    EXPECT_EQ(temps_in(dir.path()), 0u);
}

TEST_F(Save, AFailedMetadataReadAfterTheRenameIsNoFailedSave) {
    fs::path target = dir / "doc.odt";
    write_file(target, "old");
    seams::at_step = [](seams::Step s, const fs::path& t) {
        // With the file moved off at once, anything that looked up the target by path after the
        // rename would fail.
        if (s == seams::Step::Renamed) fs::rename(t, t.string() + ".elsewhere");
    };
    auto stamp = atomic_save(target, "written", 0);
    ASSERT_TRUE(stamp) << stamp.error().message;
    // "written" is 7 bytes long, against 3 for "old", so the stamp is that of the new file.
    EXPECT_EQ(stamp->size, 7u);
    EXPECT_EQ(*stamp, disk_stamp(target.string() + ".elsewhere").value());
}

TEST_F(Save, BadTargetsFailAndLoseNothing) {
    // A folder where the file should be.
    fs::path folder = dir / "folder.odt";
    fs::create_directories(folder);
    write_file(folder / "inside", "kept");
    // The folder exists and may be written, so the temporary file is made and filled, and only the
    // final rename fails. The count at the end of the test shows that it was removed.
    auto onto_folder = atomic_save(folder, "x", 0);
    ASSERT_FALSE(onto_folder);
    EXPECT_TRUE(onto_folder.error().message.starts_with(folder.string() + ": "))
        << onto_folder.error().message;
    EXPECT_EQ(read_file(folder / "inside"), "kept");

    // A missing folder.
    auto missing = atomic_save(dir / "nope" / "a.odt", "x", 0);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, vorn::ErrorKind::NotFound);
    EXPECT_FALSE(fs::exists(dir / "nope"));

    // "nope" does not exist, so the path does not resolve as a whole and the check of its last
    // part rejects "..".
    auto no_name = resolve_target(dir / "nope" / "..");
    ASSERT_FALSE(no_name);
    EXPECT_EQ(no_name.error().kind, vorn::ErrorKind::InvalidInput);
    EXPECT_EQ(no_name.error().message, (dir / "nope" / "..").string() + " has no file name");
    // The length is given because the literal would otherwise end at its NUL. The five bytes are
    // a, NUL, b, slash and c.
    auto nul = is_atomic_volume(fs::path(std::string("a\0b/c", 5)));
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().message, "the path holds a NUL");
    EXPECT_EQ(temps_in(dir.path()), 0u);
}

TEST_F(Save, AFolderTheWriterMayNotChangeRefusesTheSave) {
    // Root passes permission checks, so the writer becomes nobody in a child, as setpriv would make it.
    fs::path locked = dir / "locked";
    fs::create_directories(locked);
    // The file will be 0666 and its folder 0555: the file passes the writing check, and it is the
    // creation of the temporary file that is denied. The outer folder becomes 0755 so that the
    // other user can reach it.
    fs::path target = locked / "doc.odt";
    write_file(target, "old");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(locked.c_str(), 0555);
    ::chmod(target.c_str(), 0666);
    int status = run_in_child([&] {
        // Groups go first and the user last, since a process that is no longer root may not change
        // its groups.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            return 2;
        // Each failed check returns its own number, so the exit status below tells which one it
        // was.
        auto r = atomic_save(target, "new", 0);
        if (r) return 3;
        if (r.error().kind != vorn::ErrorKind::PermissionDenied) return 4;
        return r.error().message.starts_with(target.string() + ": ") ? 0 : 5;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(temps_in(locked), 0u);
}

TEST_F(Save, AFileThatRefusesWritingIsNeverReplaced) {
    // No write bit at all binds root too: the file keeps its bytes and no temporary file is left.
    fs::path read_only = dir / "read-only.odt";
    write_file(read_only, "old");
    ::chmod(read_only.c_str(), 0444);
    EXPECT_EQ(write_access(read_only).value(), WriteAccess::FileReadOnly);
    auto refused = atomic_save(read_only, "new", 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, vorn::ErrorKind::PermissionDenied);
    // The error is built from EACCES by atomic_save itself; for root no system call would have
    // refused.
    EXPECT_EQ(refused.error().message, read_only.string() + ": Permission denied (os error 13)");
    // Opening a read-only file works; only the save is refused, and the session path reports the
    // same error kind as the direct call.
    auto session = FileSession::open(read_only).value();
    session.note_edit();
    auto plain = save_plain(session, "new");
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().io.kind, vorn::ErrorKind::PermissionDenied);
    EXPECT_EQ(read_file(read_only), "old");
    EXPECT_EQ(mode_of(read_only), 0444u);
    EXPECT_EQ(temps_in(dir.path()), 0u);

    // The file does not exist, so its folder alone decides.
    EXPECT_EQ(write_access(dir / "new.odt").value(), WriteAccess::Writable);
    fs::path writable = dir / "writable.odt";
    write_file(writable, "w");
    EXPECT_EQ(write_access(writable).value(), WriteAccess::Writable);

    // What an ordinary user meets: a file of root's with 0644, and a 0555 folder around a 0666 file.
    fs::path locked = dir / "locked";
    fs::create_directories(locked);
    write_file(locked / "doc.odt", "old");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(writable.c_str(), 0644);
    ::chmod((locked / "doc.odt").c_str(), 0666);
    ::chmod(locked.c_str(), 0555);
    int status = run_in_child([&] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            return 2;
        // The surrounding 0755 folder is closed to this user as well, so the answer also shows
        // that the file is judged first.
        if (write_access(writable) != WriteAccess::FileReadOnly) return 3;
        if (write_access(locked / "doc.odt") != WriteAccess::FolderReadOnly) return 4;
        if (write_access(locked / "new.odt") != WriteAccess::FolderReadOnly) return 5;
        return atomic_save(writable, "new", 0) ? 6 : 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(writable), "w");
}

TEST_F(Save, AFullDiskKeepsTheOldFile) {
    // A small tmpfs of our own when mounting is allowed here.
    fs::path mount_point = dir / "small";
    fs::create_directories(mount_point);
    // Mounting needs privileges that a container may not grant.
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs mount here; the file-size limit case covers the full disk";
    // Unmounts on early returns from a failed ASSERT too, and before the fixture's own folder is
    // destroyed.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{mount_point};
    fs::path target = mount_point / "doc.odt";
    // The 64 KiB file fits into the 256 KiB volume, and the 1 MiB replacement beside it cannot, so
    // the save runs out of room while it writes the temporary file.
    write_file(target, pattern(64 << 10, 'o'));
    auto r = atomic_save(target, pattern(1 << 20, 'n'), 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().os_code, ENOSPC) << r.error().message;
    EXPECT_TRUE(r.error().message.starts_with(target.string() + ": "));
    EXPECT_EQ(read_file(target), pattern(64 << 10, 'o'));
    EXPECT_EQ(temps_in(mount_point), 0u);
}

TEST_F(Save, AFileSizeLimitKeepsTheOldFile) {
    fs::path target = dir / "doc.odt";
    write_file(target, "old");
    // Exceeding the limit normally kills the process with SIGXFSZ; with the signal ignored, the
    // write fails with EFBIG instead. The child keeps both settings out of the test process.
    int status = run_in_child([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 65536 bytes, far below the 1 MiB to be written.
        struct rlimit limit {
            64 << 10, 64 << 10
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto r = atomic_save(target, pattern(1 << 20, 'n'), 0);
        return !r && r.error().os_code == EFBIG ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(temps_in(dir.path()), 0u);
}

TEST_F(Save, BackupNamesFitTheNameLimit) {
    EXPECT_EQ(backup_name("report.odt", 0), "report.odt.bak");
    EXPECT_EQ(backup_name("report.odt", 2), "report.odt-2.bak");
    std::string long_name(255, 'x');
    // 255 minus the 4 bytes of ".bak" leaves 251.
    EXPECT_EQ(backup_name(long_name, 0), std::string(251, 'x') + ".bak");
    // 249 ASCII bytes then a three-byte character: the cut falls before the character.
    std::string wide = std::string(249, 'y') + "\xe4\xb8\xad" + "zz";
    // The result is 253 bytes: two stay unused rather than holding a broken character.
    EXPECT_EQ(fit_file_name(wide, ".bak"), std::string(249, 'y') + ".bak");
    // A suffix over the limit pushes the name out completely and is not shortened itself.
    EXPECT_EQ(fit_file_name("abc", std::string(300, 's')), std::string(300, 's'));
    // The lone 0xff becomes the three-byte replacement character.
    EXPECT_EQ(fit_file_name("a\xff", ".bak"), "a\xef\xbf\xbd.bak");
}

TEST_F(Save, NetworkVolumesKeepOneBackupOfTheirOwnAndRemoveNoOtherFile) {
    // Equal to kNfsMagic, so each save in this test takes the backup route.
    seams::volume_type = [](const fs::path&) { return 0x6969L; };
    fs::path target = dir / "report.odt";
    write_file(target, "first");
    ::chmod(target.c_str(), 0640);
    // Files under backup names that this program did not write: the user's or another program's.
    write_file(dir / "report.odt.bak", "the user's copy");
    write_file(dir / "report.odt-1.bak", "another program's");
    write_file(dir / "report.odt-x.bak", "not a backup name");
    auto session = FileSession::open(target).value();
    auto saved = save_plain(session, "second");
    ASSERT_TRUE(saved) << saved.error().io.message;
    ASSERT_TRUE(saved->backup);
    // ".bak" and "-1.bak" are taken, so the third candidate is the first free one. The "-x" file
    // is no name the numbering can produce.
    EXPECT_EQ(*saved->backup, dir / "report.odt-2.bak");
    EXPECT_EQ(read_file(*saved->backup), "first");
    EXPECT_EQ(mode_of(*saved->backup), 0640u);
    EXPECT_TRUE(logged(kSaveTarget, "files: " + target.string() + " sits on a non-atomic volume"));
    EXPECT_TRUE(logged(kSaveTarget, "files: the previous file stays at " + saved->backup->string()));

    // Autosave saves again and again: the backup of the previous save makes way for the new one, so the
    // folder holds one backup of this document whatever the number of saves.
    auto again = save_plain(session, "third");
    ASSERT_TRUE(again);
    // "-2.bak" still exists while the new copy is made, so the number moves on to 3; only after
    // the write is "-2.bak" removed.
    EXPECT_EQ(*again->backup, dir / "report.odt-3.bak");
    EXPECT_EQ(read_file(*again->backup), "second");
    EXPECT_EQ(read_file(target), "third");
    EXPECT_TRUE(logged(kSaveTarget,
                       "files: the older backup " + (dir / "report.odt-2.bak").string() + " is removed"));
    // The freed number is used again, so the backups alternate: save 4 goes to "-2.bak", save 5 to
    // "-3.bak", and save 12 to "-2.bak" again.
    for (int n = 4; n <= 12; ++n) {
        session.note_edit();
        ASSERT_TRUE(save_plain(session, "save " + std::to_string(n)));
    }
    const std::vector<std::string> names = names_in(dir.path());
    // The document, the three foreign files and one backup. In byte order "-" sorts before ".",
    // which puts "report.odt.bak" last.
    ASSERT_EQ(names.size(), 5u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0], "report.odt");
    EXPECT_EQ(names[1], "report.odt-1.bak");
    EXPECT_EQ(names[3], "report.odt-x.bak");
    EXPECT_EQ(names[4], "report.odt.bak");
    EXPECT_EQ(read_file(dir / names[2]), "save 11");
    EXPECT_EQ(read_file(target), "save 12");
    EXPECT_EQ(read_file(dir / "report.odt.bak"), "the user's copy");
    EXPECT_EQ(read_file(dir / "report.odt-1.bak"), "another program's");

    // Save As elsewhere keeps the backup of the file it leaves.
    write_file(dir / "other.odt", "other's old");
    // The remembered backup belongs to another target, so drop_own_backup leaves it alone.
    auto moved = save_as_path(session, dir / "other.odt", "moved");
    ASSERT_TRUE(moved);
    EXPECT_EQ(read_file(*moved->backup), "other's old");
    EXPECT_EQ(read_file(dir / names[2]), "save 11");

    // A file that does not exist yet needs no backup.
    auto fresh = backup_then_overwrite(dir / "fresh.odt", "x", 0);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->backup);
}

// Checked while a network save holds its backup, its source and its temporary file open.
std::vector<std::string> g_inheritable;
// Filled by the hook while the save is running and read after it has returned.
std::size_t g_open_under = 0;

TEST_F(Save, EveryDescriptorIsCloseOnExec) {
    seams::volume_type = [](const fs::path&) { return 0x517BL; };
    fs::path target = dir / "report.odt";
    write_file(target, "first");
    // Static so that the lambda can use it without a capture.
    static fs::path folder;
    folder = dir.path();
    seams::at_step = [](seams::Step s, const fs::path&) {
        // After the write the temporary file is still open, and the backup and source descriptors
        // live until backup_then_overwrite returns.
        if (s != seams::Step::Written) return;
        g_inheritable = inheritable_fds_under(folder);
        g_open_under = 0;
        // Each entry links to what the descriptor has open. The iterator's own descriptor points
        // into /proc and is not counted.
        for (const auto& e : fs::directory_iterator("/proc/self/fd"))
            g_open_under += fs::read_symlink(e.path()).string().starts_with(folder.string());
    };
    ASSERT_TRUE(backup_then_overwrite(target, "second", 0));
    EXPECT_EQ(g_open_under, 3u);
    // front() is evaluated only if the check fails, so it is not called on an empty list.
    EXPECT_TRUE(g_inheritable.empty()) << g_inheritable.front();
}

TEST_F(Save, AFailedNetworkSaveKeepsItsBackup) {
    seams::volume_type = [](const fs::path&) { return static_cast<long>(0xFF534D42); };
    fs::path target = dir / "report.odt";
    write_file(target, "first");
    write_file(dir / "report.odt.bak", "older");
    // Make the rename fail: a folder in the target's place after the backup was made.
    seams::at_step = [](seams::Step s, const fs::path& t) {
        // Synced comes after the backup is complete and before the rename, so the document is lost
        // from its place while the copy exists.
        if (s == seams::Step::Synced) {
            fs::remove(t);
            // A file cannot be renamed over a folder, and the entry inside keeps the folder from
            // being empty.
            fs::create_directories(t / "blocker");
        }
    };
    auto session = FileSession::open(target).value();
    auto r = save_keep_local(session, "second");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, SaveError::Kind::Io);
    EXPECT_EQ(session.status(), SessionStatus::SaveFailed);
    // ".bak" was taken, so the copy went to "-1.bak"; it is now the one place that still holds the
    // old content.
    EXPECT_EQ(read_file(dir / "report.odt-1.bak"), "first");
    EXPECT_EQ(read_file(dir / "report.odt.bak"), "older");
}

TEST_F(Save, PlainSavesMeetExternalChanges) {
    fs::path target = dir / "doc.odt";
    write_file(target, "v1");
    auto session = FileSession::open(target).value();
    session.note_edit();
    // Changes the file behind the session, whose stamp still describes "v1".
    write_file(target, "other program");
    auto refused = save_plain(session, "mine");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, SaveError::Kind::ExternalChange);
    EXPECT_EQ(read_file(target), "other program");
    EXPECT_EQ(session.status(), SessionStatus::ExternalModified);
    EXPECT_TRUE(logged(kSaveTarget, "files: save to " + target.string() + " meets an external change"));
    // Another plain save is refused by the session itself now.
    auto again = save_plain(session, "mine");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, SaveError::Kind::ExternalChange);

    auto kept = save_keep_local(session, "mine");
    ASSERT_TRUE(kept);
    EXPECT_EQ(read_file(target), "mine");
    EXPECT_EQ(session.status(), SessionStatus::Saved);
    // The session now holds the stamp of its own write, which is what lets the next save find no
    // external change.
    EXPECT_EQ(session.disk(), disk_stamp(target).value());

    // Refused while another save of the document is in flight: no file is touched.
    auto ticket = session.begin_save(false);
    ASSERT_TRUE(ticket);
    auto busy = save_plain(session, "later");
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().kind, SaveError::Kind::Refused);
    EXPECT_EQ(busy.error().refused, SessionStatus::Saving);
    EXPECT_EQ(read_file(target), "mine");
    // Hands the ticket back, so that the session is no longer saving when the next save starts.
    session.save_failed(*ticket);

    // Deleted, or moved away: the save writes the file again, and Save As to its own name does the same.
    fs::rename(target, dir / "moved.odt");
    session.note_edit();
    auto gone = save_plain(session, "back");
    ASSERT_TRUE(gone) << gone.error().io.message;
    EXPECT_EQ(read_file(target), "back");
    EXPECT_EQ(read_file(dir / "moved.odt"), "mine");
    EXPECT_EQ(session.status(), SessionStatus::Saved);
    EXPECT_TRUE(logged(kSaveTarget, "files: " + target.string() + " is gone; the save writes it again"));
    fs::remove(target);
    session.note_edit();
    // Neither path exists now, but both resolve to the same name, which same_file accepts without
    // a stat.
    auto as_itself = save_as_path(session, target, "again");
    ASSERT_TRUE(as_itself) << as_itself.error().io.message;
    EXPECT_EQ(read_file(target), "again");
    EXPECT_EQ(session.disk(), disk_stamp(target).value());

    auto untitled = vorn_files::session::FileSession::untitled();
    auto no_path = save_plain(untitled, "x");
    ASSERT_FALSE(no_path);
    EXPECT_EQ(no_path.error().io.message, "no path to save");
}

TEST_F(Save, SaveAsToItselfOrElsewhere) {
    fs::path target = dir / "doc.odt";
    write_file(target, "v1");
    // Two names for one inode: their canonical paths differ, so only device and inode can show
    // that they are the same file.
    fs::create_hard_link(target, dir / "twin.odt");
    auto session = FileSession::open(target).value();
    write_file(target, "changed elsewhere");
    // A hard link to its own file is a plain save, external-change test included.
    auto self = save_as_path(session, dir / "twin.odt", "mine");
    ASSERT_FALSE(self);
    EXPECT_EQ(self.error().kind, SaveError::Kind::ExternalChange);

    // To another file while "external-modified": forced, the conflict is cleared.
    capture_log::clear();
    fs::path other = dir / "sub" / "copy.odt";
    fs::create_directories(other.parent_path());
    // The ".." detour checks that the session stores the canonical path and not the spelling it
    // was given.
    auto moved = save_as_path(session, dir / "sub" / ".." / "sub" / "copy.odt", "mine");
    ASSERT_TRUE(moved) << moved.error().io.message;
    EXPECT_EQ(moved->target, fs::canonical(other));
    EXPECT_EQ(session.path(), fs::canonical(other));
    EXPECT_FALSE(session.conflict());
    EXPECT_EQ(session.status(), SessionStatus::Saved);
    EXPECT_TRUE(logged(kSaveTarget, "files: save as " + fs::canonical(other).string()));
    EXPECT_TRUE(logged("vorn_files::session", "session: keep-local overwrites the external change"));

    // An untitled document takes the canonical target, then saves there plainly.
    auto untitled = vorn_files::session::FileSession::untitled();
    fs::path link_dir = dir / "link";
    fs::create_directory_symlink(dir.path() / "sub", link_dir);
    // The file does not exist yet, so only its folder is resolved: "link/new.odt" becomes
    // "sub/new.odt".
    auto first = save_as_path(untitled, link_dir / "new.odt", "a");
    ASSERT_TRUE(first);
    EXPECT_EQ(untitled.path(), fs::canonical(dir.path() / "sub") / "new.odt");
    untitled.note_edit();
    ASSERT_TRUE(save_plain(untitled, "b"));
    EXPECT_EQ(read_file(*untitled.path()), "b");
    // The link's spelling and the stored path now lead to one existing file.
    EXPECT_TRUE(same_file(link_dir / "new.odt", *untitled.path()).value());
    EXPECT_FALSE(same_file(link_dir / "new.odt", target).value());
}

TEST_F(Save, ACopyIsReadByWhoeverMayReadItsOriginal) {
    // Under this umask a new document would get 0644, so a copy with 0600 or 0640 can only have
    // taken its bits from the original.
    const mode_t kept = ::umask(022);
    for (const bool network : {false, true}) {
        // Set from the second round on and cleared by TearDown.
        if (network) seams::volume_type = [](const fs::path&) { return 0x6969L; };
        for (const unsigned mode : {0600u, 0640u, 0644u, 0400u}) {
            const std::string n = std::to_string(mode) + (network ? "-nfs" : "");
            fs::path original = dir / ("secret-" + n + ".docx");
            write_file(original, "private");
            ::chmod(original.c_str(), mode);
            auto session = FileSession::open(original).value();
            // The target is new, so the mode in the session's stamp of the original decides its
            // bits.
            auto copy = save_as_path(session, dir / ("copy-" + n + ".docx"), "private too");
            ASSERT_TRUE(copy) << copy.error().io.message;
            // Its owner can save the copy again.
            EXPECT_EQ(mode_of(copy->target), mode | 0200) << n;
            session.note_edit();
            // Now the copy exists, so this save keeps the copy's own mode instead of deriving one;
            // 0400 became 0600 at the first save and must stay so.
            ASSERT_TRUE(save_plain(session, "again"));
            EXPECT_EQ(mode_of(copy->target), mode | 0200) << n;
        }
    }
    ::umask(kept);
}

TEST_F(Save, SaveAsRescuesADocumentWhoseFolderMovedAway) {
    fs::create_directories(dir / "project");
    fs::create_directories(dir / "rescue");
    write_file(dir / "project" / "k.docx", "on disk");
    auto session = FileSession::open(dir / "project" / "k.docx").value();
    session.note_edit();
    fs::rename(dir / "project", dir / "moved");
    // A plain save cannot reach the file any more.
    auto plain = save_plain(session, "typed");
    ASSERT_FALSE(plain);
    // The folder no longer resolves, so the save stops before the file is compared; the save does
    // not recreate the folder.
    EXPECT_EQ(plain.error().io.os_code, ENOENT);
    // same_file fails on the session's own path with ENOENT, which save_as_path takes to mean that
    // the target is a different file.
    auto rescued = save_as_path(session, dir / "rescue" / "k.docx", "typed");
    ASSERT_TRUE(rescued) << rescued.error().io.message;
    EXPECT_EQ(read_file(dir / "rescue" / "k.docx"), "typed");
    EXPECT_EQ(read_file(dir / "moved" / "k.docx"), "on disk");
    EXPECT_EQ(session.path(), fs::canonical(dir / "rescue" / "k.docx"));
    EXPECT_EQ(session.status(), SessionStatus::Saved);
    // The same holds when the folder was deleted, and when a file now sits where the folder was.
    fs::remove_all(dir / "rescue");
    fs::create_directories(dir / "third");
    // With a file in the folder's place, looking up "rescue/k.docx" gives ENOTDIR instead of
    // ENOENT, the other error that save_as_path accepts.
    write_file(dir / "rescue", "a file in the folder's place");
    auto again = save_as_path(session, dir / "third" / "k.docx", "typed");
    ASSERT_TRUE(again) << again.error().io.message;
    EXPECT_EQ(read_file(dir / "third" / "k.docx"), "typed");
}

TEST_F(Save, ANewDocumentGetsTheUmasksBitsWhileRecoveryFilesStayPrivate) {
    // Each expected mode is 0666 with the umask's bits removed: 027 gives 0640 and 077 gives 0600.
    const struct {
        mode_t umask;
        unsigned document;
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {0, 0666}};
    // umask can be read through this call only by setting it, so the old value is kept for the
    // end.
    const mode_t kept = ::umask(022);
    for (const auto& c : cases) {
        ::umask(c.umask);
        const std::string n = std::to_string(c.umask);
        // An untitled session has no file whose mode could be copied, so the umask decides.
        auto untitled = FileSession::untitled();
        ASSERT_TRUE(save_as_path(untitled, dir / ("saved-as-" + n + ".odt"), "a"));
        EXPECT_EQ(mode_of(dir / ("saved-as-" + n + ".odt")), c.document) << n;
        // A document file removed meanwhile is made anew the same way.
        fs::remove(dir / ("saved-as-" + n + ".odt"));
        untitled.note_edit();
        // Here the bits come from the session's stamp of the removed file, which the umask had
        // shaped at the first save.
        ASSERT_TRUE(save_keep_local(untitled, "b"));
        EXPECT_EQ(mode_of(dir / ("saved-as-" + n + ".odt")), c.document) << n;
        // The network path writes its new file the same way.
        seams::volume_type = [](const fs::path&) { return 0x517BL; };
        auto other = FileSession::untitled();
        ASSERT_TRUE(save_as_path(other, dir / ("network-" + n + ".odt"), "a"));
        // Reset inside the loop, so that the next round's first saves take the local route again.
        seams::volume_type = nullptr;
        EXPECT_EQ(mode_of(dir / ("network-" + n + ".odt")), c.document) << n;
        // The default Private ignores the umask: even with 0 the file stays at 0600.
        ASSERT_TRUE(atomic_save(dir / ("point-" + n), "p", 0));
        EXPECT_EQ(mode_of(dir / ("point-" + n)), 0600u) << n;
    }
    ::umask(kept);
}

}  // namespace
