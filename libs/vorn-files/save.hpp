#pragma once
// Writing files so that no reader ever sees half of one: a temporary file beside the target, flushed, then
// renamed over it. On network volumes, whose renames are not atomic, the previous file is first copied to a
// numbered `.bak` beside it. On top: the three saves of a document, each tied to its FileSession.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-base/error.hpp"
#include "vorn-files/session/session.hpp"

namespace vorn_files::save {

using session::DiskStamp;
using session::FileSession;
using session::SessionStatus;

struct SaveOutcome {
    DiskStamp stamp;
    std::filesystem::path target;  // canonical
    std::optional<std::filesystem::path> backup;
};

struct SaveError {
    enum class Kind { ExternalChange, Refused, Io };
    Kind kind = Kind::Io;
    SessionStatus refused = SessionStatus::Saved;  // Refused: the status that refused
    vorn::Error io;                                // Io

    static SaveError external_change() { return {Kind::ExternalChange, {}, {}}; }
    static SaveError refusal(SessionStatus s) { return {Kind::Refused, s, {}}; }
    static SaveError io_error(vorn::Error e) { return {Kind::Io, {}, std::move(e)}; }
};

using SaveResult = std::expected<SaveOutcome, SaveError>;

// Same kind, text "{path}: {error's text}".
vorn::Error error_with_path(const std::filesystem::path& path, const vorn::Error& error);

// The canonical path; for a file that does not exist yet, its canonical folder joined with its name.
vorn::Result<std::filesystem::path> resolve_target(const std::filesystem::path& path);
// False on SMB, NFS and CIFS folders.
vorn::Result<bool> is_atomic_volume(const std::filesystem::path& path);
vorn::Result<bool> same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// What keeps a save from replacing a file: the file itself (the writer may not write it, or it has no write
// bit at all, which binds root too) or its folder (no room for the temporary file). A file that does not
// exist yet is judged by its folder alone.
enum class WriteAccess { Writable, FileReadOnly, FolderReadOnly };
vorn::Result<WriteAccess> write_access(const std::filesystem::path& path);

// name + suffix in at most 255 bytes: the name (as UTF-8, invalid bytes replaced) cut at a character
// boundary.
std::string fit_file_name(std::string_view name, std::string_view suffix);
// The n-th backup name of a file name: "{name}.bak", then "{name}-{n}.bak".
std::string backup_name(std::string_view name, std::uint64_t n);

// Who may read a file that did not exist before: recovery points and indexes stay the user's own (0600); a
// document gets 0666 less the umask, like any other file the user makes, and a copy of a document (`like`,
// its permission bits) the bits of its original, so that Save As of a private file stays private.
enum class NewFile : std::uint8_t { Private, Document };

// Replaces path whole: the target keeps its permission bits (and, where the writer may, its owner); a new
// file gets the bits `fresh` and `like` name. A target that refuses writing (see write_access) is never
// replaced: permission denied. The temporary file is 0600 while it is written. The revision is only logged.
// The stamp is the written file's, taken from the open file.
vorn::Result<DiskStamp> atomic_save(const std::filesystem::path& path, std::string_view content,
                                    std::uint64_t revision, NewFile fresh = NewFile::Private,
                                    std::optional<std::uint32_t> like = std::nullopt);

struct BackupWrite {
    DiskStamp stamp;
    std::optional<std::filesystem::path> backup;
};
// For network volumes: copies an existing document to its first free backup name, then atomic_save. This
// never removes a backup: a file under a backup name may be the user's own. (The document saves below keep
// one backup of their own per file: the next one replaces it.)
vorn::Result<BackupWrite> backup_then_overwrite(const std::filesystem::path& path, std::string_view content,
                                                std::uint64_t revision,
                                                std::optional<std::uint32_t> like = std::nullopt);

// To the session's own file; refused (ExternalChange) when that file changed on disk.
SaveResult save_plain(FileSession& session, std::string_view content);
// To the session's own file over an external change.
SaveResult save_keep_local(FileSession& session, std::string_view content);
// To another path (a path naming the session's own file is a plain save). A session whose file went away
// with its folder saves to the new path like any other.
SaveResult save_as_path(FileSession& session, const std::filesystem::path& new_path,
                        std::string_view content);
SaveResult check_then_save(FileSession& session, const std::filesystem::path& target,
                           std::string_view content, bool network);
SaveResult save_flow_core(FileSession& session, const std::filesystem::path& target, std::string_view content,
                          bool network, bool force);

// Helpers shared with the recovery store. All descriptors are close-on-exec.
// The whole file.
vorn::Result<std::string> read_file_bytes(const std::filesystem::path& path);
// Every byte from `from` (read from its current offset to its end) appended to `to`.
vorn::Status copy_file_bytes(int from, int to);
// fsync, retried when interrupted.
vorn::Status sync_fd(int fd);

namespace testing {
enum class Step { Created, Written, Synced, Renamed };
// Called at each step of atomic_save with the canonical target (tests kill the writer here).
inline void (*at_step)(Step step, const std::filesystem::path& target) = nullptr;
// Replaces the file-system type that statfs reports for a folder (tests stand in for network volumes).
inline long (*volume_type)(const std::filesystem::path& folder) = nullptr;
}  // namespace testing

}  // namespace vorn_files::save
