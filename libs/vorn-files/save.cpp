/*
 * Writes documents so that a failed save leaves the old bytes in place: the new content goes to a
 * temporary file beside the target, is flushed, takes over the old file's owner and mode, and only
 * then is renamed over it. Paths are resolved through links first, since the temporary file must
 * share a folder with the real file. The session saves wrap this write in a ticket: one is taken
 * before any file is touched and handed back as done or failed afterwards. On network volumes a
 * flushed copy of the old file comes first, and the session remembers that copy so that a later
 * save can remove it.
 */
#include "vorn-files/save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>
#include <string>

#include "vorn-ipc/utf8.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/storage.hpp"

namespace fs = std::filesystem;

namespace vorn_files::save {

namespace {

constexpr std::string_view kTarget = "vorn_files::save";
namespace logging = vorn_platform::logging;

constexpr long kSmbMagic = 0x517B;
constexpr long kNfsMagic = 0x6969;
// The value does not fit a signed 32-bit int, so the literal is unsigned; the cast gives it the
// type that is_atomic_volume compares in.
constexpr long kCifsMagic = static_cast<long>(0xFF534D42);
// Counted in bytes, not characters, so one CJK letter uses up three.
constexpr std::size_t kNameMax = 255;

// A bare name such as "doc.odt" has an empty parent, and system calls fail on an empty path, so
// the current folder stands in for it.
fs::path folder_of(const fs::path& path) {
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

void step(testing::Step s, const fs::path& target) {
    if (testing::at_step) testing::at_step(s, target);
}

// The process's umask, read without changing it (umask(2) would set it for every thread meanwhile).
std::optional<mode_t> process_umask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("Umask:")) continue;
        // Search starts at 6, the length of "Umask:". For "Umask:\t0022" the digits begin at 7 and
        // are read in base 8, giving 022.
        const auto digits = line.find_first_not_of(" \t", 6);
        unsigned mask = 0;
        if (digits == std::string::npos ||
            std::from_chars(line.data() + digits, line.data() + line.size(), mask, 8).ec != std::errc())
            return std::nullopt;
        return static_cast<mode_t>(mask & 0777);
    }
    // Reached when the file cannot be opened or has no such line; atomic_save then leaves a new
    // document at 0600.
    return std::nullopt;
}

// Closes the descriptor when done.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Separates "may not write" from other failures such as ENOENT, which callers report as errors or
// leave to the write itself.
bool denies(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// A file without any write bit is read-only for every writer, root included; otherwise the writer's own
// permission decides.
bool refuses_writing(const fs::path& file, const struct stat& st) {
    if ((st.st_mode & 0222) == 0) return true;
    // AT_EACCESS asks for the effective ids, the ones a real open would use. A check that fails
    // for another reason does not count as a refusal.
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && denies(errno);
}

}  // namespace

// The os_code is carried over, so a caller can still branch on the errno after the text has
// changed.
vorn::Error error_with_path(const fs::path& path, const vorn::Error& error) {
    return vorn::Error(error.kind, path.string() + ": " + error.message, error.os_code);
}

vorn::Result<fs::path> resolve_target(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (!ec) return canonical;
    // Only a missing file goes on to the folder lookup; a loop of links, a denied folder or a file
    // used as a folder is returned as it is.
    if (ec.value() != ENOENT) return vorn::fail_errno(ec.value());
    // Joining such a name to the folder would name a folder, not a new file. "nope/.." with no
    // "nope" ends here.
    if (path.filename().empty() || path.filename() == "." || path.filename() == "..")
        return vorn::fail(vorn::ErrorKind::InvalidInput, path.string() + " has no file name");
    fs::path folder = fs::canonical(folder_of(path), ec);
    if (ec) return vorn::fail_errno(ec.value());
    return folder / path.filename();
}

vorn::Result<bool> is_atomic_volume(const fs::path& path) {
    fs::path folder = folder_of(path);
    // statfs takes a C string and would stop at the NUL: "a\0b/c" would be judged by the folder
    // "a".
    if (folder.native().find('\0') != std::string::npos)
        return vorn::fail(vorn::ErrorKind::InvalidInput, "the path holds a NUL");
    struct statfs sfs {};
    // Runs even when the test hook is set, so a missing folder fails the same way in tests.
    if (::statfs(folder.c_str(), &sfs) != 0) return vorn::fail_errno(errno);
    long type = testing::volume_type ? testing::volume_type(folder) : static_cast<long>(sfs.f_type);
    return type != kSmbMagic && type != kNfsMagic && type != kCifsMagic;
}

vorn::Result<bool> same_file(const fs::path& a, const fs::path& b) {
    auto ra = resolve_target(a);
    if (!ra) return vorn::fail(ra.error());
    auto rb = resolve_target(b);
    if (!rb) return vorn::fail(rb.error());
    // Equal paths settle it without a stat, so two spellings of a file that does not exist yet
    // still match.
    if (*ra == *rb) return true;
    struct stat sa {
    }, sb{};
    // Hard links have different canonical paths but share device and inode. If either file cannot
    // be read here, they count as different.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

vorn::Result<WriteAccess> write_access(const fs::path& path) {
    auto target = resolve_target(path);
    if (!target) return vorn::fail(target.error());
    struct stat st {};
    if (::stat(target->c_str(), &st) == 0) {
        // The file is judged before the folder, so a read-only file in a read-only folder is
        // reported as FileReadOnly.
        if (refuses_writing(*target, st)) return WriteAccess::FileReadOnly;
    } else if (errno != ENOENT) {
        return vorn::fail(error_with_path(path, vorn::Error::from_errno(errno)));
    }
    const fs::path folder = folder_of(*target);
    // Creating the temporary file and renaming it need both write and search permission on the
    // folder; permission on the file alone is not enough.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        if (denies(errno)) return WriteAccess::FolderReadOnly;
        return vorn::fail(error_with_path(folder, vorn::Error::from_errno(errno)));
    }
    return WriteAccess::Writable;
}

std::string fit_file_name(std::string_view name, std::string_view suffix) {
    // Converted before measuring, because an invalid byte grows to the three bytes of the
    // replacement character.
    std::string text = vorn_ipc::utf8_lossy(name);
    // The test keeps the unsigned subtraction from wrapping. A suffix of 255 bytes or more leaves
    // no room for the name and is itself returned uncut.
    std::size_t room = suffix.size() >= kNameMax ? 0 : kNameMax - suffix.size();
    if (text.size() > room) {
        // text[cut] is the first byte dropped, and it exists because the text is longer than room.
        // With ".bak" room is 251; if a three-byte character fills bytes 249 to 251, bytes 251 and
        // 250 are continuations and the cut moves back to 249.
        std::size_t cut = room;
        // Back to the start of a character: continuation bytes are 10xxxxxx.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return text + std::string(suffix);
}

std::string backup_name(std::string_view name, std::uint64_t n) {
    // The number belongs to the suffix, so a long name is shortened further and the number is
    // never cut off: "-12.bak" leaves 248 bytes for the name.
    return n == 0 ? fit_file_name(name, ".bak") : fit_file_name(name, "-" + std::to_string(n) + ".bak");
}

vorn::Status sync_fd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return vorn::fail_errno(errno);
    }
    return {};
}

vorn::Result<std::string> read_file_bytes(const fs::path& path) {
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) return vorn::fail_errno(errno);
    std::string bytes;
    struct stat st {};
    // The size is only a hint that saves reallocations. The loop reads to the end, so a file that
    // reports 0 or grows meanwhile is still read in full.
    if (::fstat(file.fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(file.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return vorn::fail_errno(errno);
        if (n == 0) return bytes;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
}

vorn::Status copy_file_bytes(int from, int to) {
    // The kernel's copy first; a file system or pair of files that cannot do it gets the buffered copy.
    for (;;) {
        // Null offsets make the kernel use and advance both descriptors' own positions. If it
        // gives up partway, the buffered loop below carries on from the same place.
        ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n == 0) return {};
        if (n > 0) continue;
        if (errno == EINTR) continue;
        // EBADF is also what an append-mode destination gives, which plain write accepts. A
        // descriptor that is really bad fails again in the loop below and is reported there.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF)
            break;
        return vorn::fail_errno(errno);
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return vorn::fail_errno(errno);
        if (n == 0) return {};
        for (ssize_t done = 0; done < n;) {
            // A write may take fewer bytes than asked: 40000 of 65536 leaves 25536 for the next
            // round.
            ssize_t w = ::write(to, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return vorn::fail_errno(errno);
            // Without this a write that takes nothing would repeat forever.
            if (w == 0) return vorn::fail(vorn::ErrorKind::WriteZero, "failed to write whole buffer");
            done += w;
        }
    }
}

vorn::Result<DiskStamp> atomic_save(const fs::path& path, std::string_view content, std::uint64_t revision,
                                    NewFile fresh, std::optional<std::uint32_t> like) {
    auto target = resolve_target(path);
    if (!target) return vorn::fail(target.error());
    // A rename needs permission on the folder only, so without this check a 0444 file would be
    // replaced.
    if (struct stat existing{}; ::stat(target->c_str(), &existing) == 0 && refuses_writing(*target, existing))
        return vorn::fail(error_with_path(path, vorn::Error::from_errno(EACCES)));
    // Made in the target's own folder, because a rename cannot cross file systems.
    auto temp = vorn_platform::storage::temp_file_in(folder_of(*target), ".tmp", "", 6, 0600);
    if (!temp) return vorn::fail(error_with_path(path, temp.error()));
    step(testing::Step::Created, *target);
    if (auto w = temp->write_all(content); !w) return vorn::fail(error_with_path(path, w.error()));
    step(testing::Step::Written, *target);
    // Flushed before the rename; otherwise a crash could leave the target's name on a file whose
    // data never reached the disk.
    if (auto s = sync_fd(temp->fd()); !s) return vorn::fail(error_with_path(path, s.error()));
    step(testing::Step::Synced, *target);
    // Looked up again after the write, so the owner and mode are the current ones and a target
    // deleted meanwhile is treated as a new file.
    struct stat old {};
    if (::stat(target->c_str(), &old) == 0) {
        // The owner first: a change of owner clears set-id bits that the mode then puts back. Only a
        // privileged writer may give a file away, so a refusal leaves the file with the writer.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(temp->fd(), old.st_uid, old.st_gid) != 0 && errno != EPERM)
            return vorn::fail(error_with_path(path, vorn::Error::from_errno(errno)));
        if (::fchmod(temp->fd(), old.st_mode & 07777) != 0)
            return vorn::fail(error_with_path(path, vorn::Error::from_errno(errno)));
    } else if (fresh == NewFile::Document && like) {
        // A copy is read by whoever may read its original, and stays writable for its writer.
        if (::fchmod(temp->fd(), (*like & 0777) | S_IWUSR) != 0)
            return vorn::fail(error_with_path(path, vorn::Error::from_errno(errno)));
    } else if (fresh == NewFile::Document) {
        // An unknown umask keeps the file private.
        if (auto mask = process_umask(); mask && ::fchmod(temp->fd(), 0666 & ~*mask) != 0)
            return vorn::fail(error_with_path(path, vorn::Error::from_errno(errno)));
    }
    // The stamp of the very file that becomes the target: a rename changes none of its fields, and nothing
    // after the rename can turn a written file into a failed save.
    struct stat written {};
    if (::fstat(temp->fd(), &written) != 0)
        return vorn::fail(error_with_path(path, vorn::Error::from_errno(errno)));
    if (auto r = temp->persist(*target); !r) return vorn::fail(error_with_path(path, r.error()));
    step(testing::Step::Renamed, *target);
    logging::info(kTarget, "files: saved revision {} to {}", revision, path.string());
    return session::stamp_of(written);
}

vorn::Result<BackupWrite> backup_then_overwrite(const fs::path& path, std::string_view content,
                                                std::uint64_t revision, std::optional<std::uint32_t> like) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) != 0) {
        if (errno != ENOENT) return vorn::fail(error_with_path(path, vorn::Error::from_errno(errno)));
        auto stamp = atomic_save(path, content, revision, NewFile::Document, like);
        if (!stamp) return vorn::fail(stamp.error());
        return BackupWrite{*stamp, std::nullopt};
    }
    if (path.filename().empty())
        return vorn::fail(vorn::ErrorKind::InvalidInput, path.string() + " has no file name");
    const std::string name = path.filename().string();
    fs::path candidate;
    int backup_fd = -1;
    // O_EXCL makes the test for a free name and its creation one step, so an existing file is
    // never opened. With ".bak" and "-1.bak" taken, n = 2 is used.
    for (std::uint64_t n = 0;; ++n) {
        candidate = folder_of(path) / backup_name(name, n);
        backup_fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (backup_fd >= 0) break;
        if (errno != EEXIST) return vorn::fail(error_with_path(candidate, vorn::Error::from_errno(errno)));
    }
    Fd backup(backup_fd);
    if (::stat(path.c_str(), &existing) != 0)
        return vorn::fail(error_with_path(path, vorn::Error::from_errno(errno)));
    // Set before any byte is copied, so the contents never sit under the creation bits. A mode
    // without write permission does not stop the copy, since access was checked at open.
    if (::fchmod(backup.fd, existing.st_mode & 07777) != 0)
        return vorn::fail(error_with_path(candidate, vorn::Error::from_errno(errno)));
    Fd source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.fd < 0) return vorn::fail(error_with_path(path, vorn::Error::from_errno(errno)));
    if (auto c = copy_file_bytes(source.fd, backup.fd); !c)
        return vorn::fail(error_with_path(candidate, c.error()));
    // The copy must be on disk before the original is touched, or a crash during the overwrite
    // could cost both. It also stays if the save below fails.
    if (auto s = sync_fd(backup.fd); !s) return vorn::fail(error_with_path(candidate, s.error()));
    logging::info(kTarget, "files: the previous file stays at {}", candidate.string());
    auto stamp = atomic_save(path, content, revision, NewFile::Document);
    if (!stamp) return vorn::fail(stamp.error());
    return BackupWrite{*stamp, candidate};
}

namespace {

struct Target {
    fs::path path;
    bool network;
};

// Every network save backs the previous file up; one backup per document is kept, else autosave fills the
// folder's quota until saves fail. Only a backup this session made itself is removed, never a file that
// merely carries a backup name.
void drop_own_backup(FileSession& session, const fs::path& target, const fs::path& fresh) {
    // Taken before set_own_backup replaces it.
    const auto old = session.own_backup();
    session.set_own_backup({target, fresh});
    // After a Save As the old backup belongs to another file and stays, though the session no
    // longer tracks it. The last test keeps the backup just made from being deleted.
    if (!old || old->target != target || old->backup == fresh) return;
    if (::unlink(old->backup.c_str()) == 0) {
        logging::info(kTarget, "files: the older backup {} is removed", old->backup.string());
    } else if (errno != ENOENT) {
        logging::warn(kTarget, "files: the older backup {} stays: {}", old->backup.string(),
                      vorn::Error::from_errno(errno).message);
    }
}

vorn::Result<Target> target_of(const fs::path& path) {
    auto target = resolve_target(path);
    if (!target) return vorn::fail(target.error());
    // Asked of the resolved path, because a link may lead to another volume.
    auto atomic = is_atomic_volume(*target);
    if (!atomic) return vorn::fail(atomic.error());
    return Target{std::move(*target), !*atomic};
}

}  // namespace

SaveResult save_flow_core(FileSession& session, const fs::path& target, std::string_view content,
                          bool network, bool force) {
    // Taken before any file is touched, so a refusal leaves the disk as it was. From here on each
    // way out hands the ticket back through save_failed or save_done.
    auto ticket = force ? session.begin_keep_local() : session.begin_save(false);
    if (!ticket) return std::unexpected(SaveError::refusal(ticket.error()));
    // A file made anew (Save As, or a file deleted meanwhile) is read by whoever could read the document's.
    const std::optional<std::uint32_t> like = session.disk() ? session.disk()->mode : std::nullopt;
    vorn::Result<BackupWrite> written = [&]() -> vorn::Result<BackupWrite> {
        if (network) return backup_then_overwrite(target, content, session.revision(), like);
        auto stamp = atomic_save(target, content, session.revision(), NewFile::Document, like);
        if (!stamp) return vorn::fail(stamp.error());
        return BackupWrite{*stamp, std::nullopt};
    }();
    if (!written) {
        // A true result means that the session did not know the ticket; the caller still gets the
        // write's own error.
        if (session.save_failed(*ticket))
            logging::error(kTarget, "files: the failed save left an unknown ticket");
        return std::unexpected(SaveError::io_error(written.error()));
    }
    if (written->backup) drop_own_backup(session, target, *written->backup);
    // The file is already written here; a true result means that the session did not accept the
    // ticket, so the stamp is not reported as saved.
    if (session.save_done(*ticket, target, written->stamp))
        return std::unexpected(SaveError::io_error(vorn::Error::invalid_data("stale save ticket")));
    return SaveOutcome{written->stamp, target, written->backup};
}

SaveResult check_then_save(FileSession& session, const fs::path& target, std::string_view content,
                           bool network) {
    auto changed = session.disk_changed();
    if (!changed) {
        if (changed.error().os_code != ENOENT) return std::unexpected(SaveError::io_error(changed.error()));
        // Deleted or moved away: no version on disk is lost by writing, so the save puts the file back.
        logging::warn(kTarget, "files: {} is gone; the save writes it again", target.string());
        return save_flow_core(session, target, content, network, false);
    }
    if (*changed) {
        // Recorded before returning, because save_as_path later reads this status to decide
        // whether to force.
        session.note_external_change();
        logging::warn(kTarget, "files: save to {} meets an external change", target.string());
        return std::unexpected(SaveError::external_change());
    }
    return save_flow_core(session, target, content, network, false);
}

SaveResult save_plain(FileSession& session, std::string_view content) {
    if (!session.path())
        return std::unexpected(SaveError::io_error({vorn::ErrorKind::NotFound, "no path to save"}));
    // Resolved anew for each save, so a vanished folder fails here, before the file is compared.
    auto target = target_of(*session.path());
    if (!target) return std::unexpected(SaveError::io_error(target.error()));
    if (target->network)
        logging::warn(kTarget, "files: {} sits on a non-atomic volume", target->path.string());
    return check_then_save(session, target->path, content, target->network);
}

SaveResult save_keep_local(FileSession& session, std::string_view content) {
    if (!session.path())
        return std::unexpected(SaveError::io_error({vorn::ErrorKind::NotFound, "no path to save"}));
    auto target = target_of(*session.path());
    if (!target) return std::unexpected(SaveError::io_error(target.error()));
    // No comparison with the disk: force takes the keep-local ticket, and the file is overwritten
    // whatever it holds now.
    return save_flow_core(session, target->path, content, target->network, true);
}

SaveResult save_as_path(FileSession& session, const fs::path& new_path, std::string_view content) {
    auto target = target_of(new_path);
    if (!target) return std::unexpected(SaveError::io_error(target.error()));
    if (session.path()) {
        auto same = same_file(*session.path(), target->path);
        // Its folder moved away or deleted: the own file cannot be the target, which resolved.
        const bool gone = !same && (same.error().os_code == ENOENT || same.error().os_code == ENOTDIR) &&
                          !resolve_target(*session.path());
        if (!same && !gone) return std::unexpected(SaveError::io_error(same.error()));
        // Compared with the disk as in a plain save, so choosing the document's own name, or a
        // hard link to it, does not overwrite an external change.
        if (same && *same) return check_then_save(session, target->path, content, target->network);
    }
    logging::info(kTarget, "files: save as {}", target->path.string());
    // A session in ExternalModified takes the forced ticket: the write goes to a different file
    // and leaves the changed one alone.
    return save_flow_core(session, target->path, content, target->network,
                          session.status() == SessionStatus::ExternalModified);
}

}  // namespace vorn_files::save
