#pragma once
// The save state of one open document: its file, how that file looked when last seen, the local edits since,
// and the save in flight (a ticket). Plain state of the tab that owns it: no lock, no work of its own.
#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "vorn-base/error.hpp"

namespace vorn_files::session {

enum class SessionStatus : std::uint8_t {
    Loading = 0,
    LoadFailed = 1,
    Saved = 2,
    Dirty = 3,
    Saving = 4,
    ReadOnly = 5,
    ExternalModified = 6,
    SaveFailed = 7,
};

// "loading", "load-failed", "saved", "dirty", "saving", "read-only", "external-modified", "save-failed".
std::string_view session_error_text(SessionStatus status);

struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// A file's identity and version, from its metadata (links followed).
struct DiskStamp {
    std::optional<FileId> file_id;
    std::int64_t modified_seconds = 0;
    std::uint32_t modified_nanos = 0;
    std::uint64_t size = 0;
    // The permission bits: a copy of the document (Save As) is given the same.
    std::optional<std::uint32_t> mode;
    bool operator==(const DiskStamp&) const = default;
};

DiskStamp stamp_of(const struct stat& st);
// One metadata read: identity, time and size of the same file, never of two files that swapped places
// between two reads.
vorn::Result<DiskStamp> disk_stamp(const std::filesystem::path& path);

struct SaveTicket {
    std::uint64_t id = 0;
    std::uint64_t generation = 0;
    std::uint64_t revision = 0;
    bool operator==(const SaveTicket&) const = default;
};

// A refused save carries the status that refused it.
using Begun = std::expected<SaveTicket, SessionStatus>;

class FileSession {
  public:
    // A session for a loaded file; the file's stamp is read now.
    static vorn::Result<FileSession> open(std::filesystem::path path);
    // A new document that has no file yet.
    static FileSession untitled();
    // A document whose content came back from a recovery point of a lost session of the file: it keeps the
    // stamp that session had seen, so a file that changed since is found by the first save.
    static FileSession recovered(std::filesystem::path path, const DiskStamp& seen);

    const std::optional<std::filesystem::path>& path() const { return path_; }
    const std::optional<DiskStamp>& disk() const { return disk_; }
    const std::optional<SaveTicket>& pending() const { return pending_; }
    std::uint64_t generation() const { return generation_; }
    std::uint64_t revision() const { return revision_; }
    std::uint64_t saved_revision() const { return saved_revision_; }
    bool conflict() const { return conflict_; }
    bool load_running() const { return load_running_; }
    bool loaded() const { return loaded_; }
    SessionStatus status() const { return status_; }

    // Set by the office flows around loads and for views that may not be saved.
    void set_load_running(bool running) { load_running_ = running; }
    void set_loaded(bool loaded) { loaded_ = loaded; }
    void set_read_only() { status_ = SessionStatus::ReadOnly; }

    void note_edit();
    void back_to_saved();
    Begun begin_save(bool force);
    Begun begin_keep_local();
    // Both return true ("dropped") when the report does not belong to the save in flight.
    bool save_done(const SaveTicket& ticket, std::filesystem::path path, const DiskStamp& stamp);
    bool save_failed(const SaveTicket& ticket);
    void mark_save_failed_before_write();
    void disk_seen(const DiskStamp& stamp);
    // A plain save found the file changed under the session.
    void note_external_change();
    // Whether the file at path is no longer the one the session last saw; a file that is gone is an error.
    vorn::Result<bool> disk_changed() const;
    // The backup that this session's last save made beside a file (network volumes), which the next backup
    // of the same file replaces.
    struct OwnBackup {
        std::filesystem::path target;
        std::filesystem::path backup;
    };
    const std::optional<OwnBackup>& own_backup() const { return own_backup_; }
    void set_own_backup(OwnBackup backup) { own_backup_ = std::move(backup); }

  private:
    FileSession() = default;

    std::optional<std::filesystem::path> path_;
    std::optional<DiskStamp> disk_;
    std::optional<SaveTicket> pending_;
    std::optional<OwnBackup> own_backup_;
    std::uint64_t generation_ = 0;
    std::uint64_t revision_ = 0;
    std::uint64_t saved_revision_ = 0;
    std::uint64_t next_ticket_ = 0;
    bool conflict_ = false;
    bool load_running_ = false;
    bool loaded_ = true;
    SessionStatus status_ = SessionStatus::Saved;
};

}  // namespace vorn_files::session
