/*
 * Tracks one document's state against its file: a status, a revision that grows with each edit,
 * and the stamp of the disk version last seen. A save starts by handing out a ticket and ends when
 * that ticket comes back through save_done or save_failed; until then a second save is refused. An
 * external change sets a conflict flag apart from the status, so it outlasts a save that was
 * already running.
 */
#include "vorn-files/session/session.hpp"

#include <cerrno>

#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;

namespace vorn_files::session {

namespace {
constexpr std::string_view kTarget = "vorn_files::session";
namespace logging = vorn_platform::logging;
}  // namespace

std::string_view session_error_text(SessionStatus status) {
    switch (status) {
        case SessionStatus::Loading:
            return "loading";
        case SessionStatus::LoadFailed:
            return "load-failed";
        case SessionStatus::Saved:
            return "saved";
        case SessionStatus::Dirty:
            return "dirty";
        case SessionStatus::Saving:
            return "saving";
        case SessionStatus::ReadOnly:
            return "read-only";
        case SessionStatus::ExternalModified:
            return "external-modified";
        case SessionStatus::SaveFailed:
            return "save-failed";
    }
    // Reached only by a value outside the enumerators above.
    return "saved";
}

DiskStamp stamp_of(const struct stat& st) {
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type, so
    // 0100644 becomes 0644.
    return DiskStamp{FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                     static_cast<std::int64_t>(st.st_mtim.tv_sec),
                     static_cast<std::uint32_t>(st.st_mtim.tv_nsec), static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::uint32_t>(st.st_mode & 07777)};
}

vorn::Result<DiskStamp> disk_stamp(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return vorn::fail_errno(errno);
    return stamp_of(st);
}

vorn::Result<FileSession> FileSession::open(fs::path path) {
    auto stamp = disk_stamp(path);
    if (!stamp) return vorn::fail(stamp.error());
    FileSession s;
    s.path_ = std::move(path);
    s.disk_ = *stamp;
    return s;
}

FileSession FileSession::untitled() { return FileSession(); }

// Takes the stamp seen earlier instead of reading the disk, so disk_changed can still notice what
// happened to the file since then.
FileSession FileSession::recovered(fs::path path, const DiskStamp& seen) {
    FileSession s;
    s.path_ = std::move(path);
    s.disk_ = seen;
    return s;
}

// Only Saved turns into Dirty. During a save the status stays Saving and the higher revision alone
// records the edit, which save_done picks up; conflict, failure and read-only states are kept too.
void FileSession::note_edit() {
    ++revision_;
    if (status_ == SessionStatus::Saved) status_ = SessionStatus::Dirty;
}

// Leaves any status but Dirty alone, so it cannot hide a conflict, a failed save or a save in
// progress.
void FileSession::back_to_saved() {
    if (status_ != SessionStatus::Dirty) return;
    logging::info(kTarget, "session: back to the saved content");
    status_ = SessionStatus::Saved;
}

// On refusal the caller gets the status that explains it and the session is unchanged. force skips
// only the conflict check; a running load or save, nothing loaded, and read-only still refuse.
Begun FileSession::begin_save(bool force) {
    auto refuse = [](std::string_view line, SessionStatus status) -> Begun {
        logging::warn(kTarget, "{}", line);
        return std::unexpected(status);
    };
    if (load_running_) return refuse("session: a load is still running", SessionStatus::Loading);
    if (pending_) return refuse("session: a save is already running", SessionStatus::Saving);
    if (!loaded_) return refuse("session: nothing loaded yet to save", SessionStatus::LoadFailed);
    if (status_ == SessionStatus::ReadOnly)
        return refuse("session: a read-only view cannot save", SessionStatus::ReadOnly);
    if (!force && conflict_)
        return refuse("session: an unresolved conflict refuses a plain save",
                      SessionStatus::ExternalModified);
    // The ticket freezes the revision being written, so edits made during the save can be told
    // apart from what reached the disk.
    SaveTicket ticket{next_ticket_, generation_, revision_};
    ++next_ticket_;
    pending_ = ticket;
    status_ = SessionStatus::Saving;
    return ticket;
}

Begun FileSession::begin_keep_local() {
    auto ticket = begin_save(true);
    if (!ticket) return ticket;
    logging::info(kTarget, "session: keep-local overwrites the external change");
    // Cleared only once a ticket is granted, so a refused attempt keeps the conflict.
    conflict_ = false;
    return ticket;
}

// Returns true when the result was dropped and false when it was applied. A dropped result leaves
// the path, stamp and saved revision untouched.
bool FileSession::save_done(const SaveTicket& ticket, fs::path path, const DiskStamp& stamp) {
    if (!pending_) {
        logging::warn(kTarget, "session: no save is running for {}", path.string());
        return true;
    }
    if (pending_->id != ticket.id) {
        logging::warn(kTarget, "session: an unknown ticket for {} is dropped", path.string());
        return true;
    }
    // Freed before the generation check, so even a stale result ends the pending save and the next
    // one is not refused.
    pending_.reset();
    if (ticket.generation != generation_) {
        logging::warn(kTarget, "session: a stale ticket for {} is dropped", path.string());
        return true;
    }
    logging::info(kTarget, "session: saved revision {} to {}", ticket.revision, path.string());
    path_ = std::move(path);
    disk_ = stamp;
    saved_revision_ = ticket.revision;
    // A conflict noted while the save ran wins over its success. Otherwise revisions decide: a
    // save begun at revision 3 with one edit since compares 3 with 4 and ends Dirty.
    if (conflict_)
        status_ = SessionStatus::ExternalModified;
    else
        status_ = ticket.revision == revision_ ? SessionStatus::Saved : SessionStatus::Dirty;
    return false;
}

// Follows the same ticket rules as save_done and also returns true for a dropped result. The path,
// stamp and saved revision still describe the last good save.
bool FileSession::save_failed(const SaveTicket& ticket) {
    if (!pending_ || pending_->id != ticket.id) {
        logging::warn(kTarget, "session: a failure for an unknown save is dropped");
        return true;
    }
    pending_.reset();
    if (ticket.generation != generation_) {
        logging::warn(kTarget, "session: a stale save failure is dropped");
        return true;
    }
    logging::warn(kTarget, "session: save failed at revision {}", revision_);
    status_ = SessionStatus::SaveFailed;
    return false;
}

void FileSession::mark_save_failed_before_write() {
    // With a ticket out, the failure belongs to save_failed. The status check keeps a conflict or
    // read-only state from being overwritten.
    if (pending_ || (status_ != SessionStatus::Saved && status_ != SessionStatus::Dirty)) return;
    logging::warn(kTarget, "session: a save failed before writing");
    status_ = SessionStatus::SaveFailed;
}

void FileSession::disk_seen(const DiskStamp& stamp) {
    // The given stamp becomes the new baseline for disk_changed, so the same disk version is not
    // reported again.
    disk_ = stamp;
    conflict_ = false;
    if (status_ != SessionStatus::ReadOnly) status_ = SessionStatus::Dirty;
    logging::info(kTarget, "session: the disk version is seen; local edits stay");
}

void FileSession::note_external_change() {
    if (status_ == SessionStatus::ReadOnly) return;
    conflict_ = true;
    status_ = SessionStatus::ExternalModified;
}

vorn::Result<bool> FileSession::disk_changed() const {
    // With no path or no stamp there is nothing to compare, which counts as unchanged.
    if (!path_ || !disk_) return false;
    auto now = disk_stamp(*path_);
    if (!now) return vorn::fail(now.error());
    // Size, modification time to the nanosecond and file identity are compared, but not the mode,
    // so a plain chmod is no change. A file replaced by another of equal size and time still
    // differs by identity, and a baseline without an identity always counts as changed.
    return now->size != disk_->size || now->modified_seconds != disk_->modified_seconds ||
           now->modified_nanos != disk_->modified_nanos || !disk_->file_id || now->file_id != disk_->file_id;
}

}  // namespace vorn_files::session
