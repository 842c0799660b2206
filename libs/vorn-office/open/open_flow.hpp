#pragma once
// Turning a file, or a work copy another flow prepared, into a new tab. Four steps kept apart: the registry
// check (open_path), the placeholder and the background load (start_open), the load under "the worker lock"
// (load_document), and, back in the window, the macro scan and the tab's session, work folder and view
// (office_open_document). An open ends as exactly one of: a new active tab, a password prompt, an error
// toast.
//
//   open_path(host, "/home/me/report.docx", "");
//   // later, the prompt's Open: open_path(host, path, typed) or start_open(host, id, LockedCopy{...})
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-files/save.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-office/dialogs/dialog_queue.hpp"
#include "vorn-office/lib/host.hpp"
#include "vorn-office/recovery/kept.hpp"

namespace vorn_office::open {

// A file opened in place and tracked by the session registry. An empty password means none.
struct FileRequest {
    std::filesystem::path path;
    std::string password;
    std::uint64_t registry_id = 0;
    // A file that no save may replace opens read-only. The engine then edits a writable copy in the tab's
    // work folder, since it drops every key in a document it opened read-only; the typing stays for a Save
    // As.
    vorn_files::save::WriteAccess access = vorn_files::save::WriteAccess::Writable;
    std::optional<std::filesystem::path> engine_copy;
    // Another program holds the file's lock (its holder as a person reads it): it opens read-only too.
    std::optional<std::string> held_by;
};
// A work copy that already sits in its own work folder; it becomes an untitled tab, unless it is a
// recovered copy of a file, whose tab takes over that file (when no other tab has it open).
struct CopyRequest {
    std::filesystem::path path;
    std::optional<recover::KeptFile> file{};
};
// A work copy that needed a password, retried with one.
struct LockedCopyRequest {
    std::filesystem::path path;
    std::string password;
};
using OpenRequest = std::variant<FileRequest, CopyRequest, LockedCopyRequest>;

const std::filesystem::path& request_path(const OpenRequest& request);

struct LoadResult {
    vorn_lok::client::DocHandle handle;
    vorn_lok::view::DocumentInfo info;
    std::string undo_history;  // ".uno:Undo" command values right after the load
};

// Focuses the tab that already has the path, or starts its open under a new tab id.
void open_path(OfficeHost& host, const std::filesystem::path& path, const std::string& password);

// The engine's lock of a file that this window's engine no longer has open goes: the tab closed while its
// worker had ended. Another program's lock stays.
void drop_own_lock(OfficeHost& host, const std::filesystem::path& path);

// The caller took tab_id from the tab counter. Returns at once; the load runs on the engine pool.
void start_open(OfficeHost& host, std::uint64_t tab_id, OpenRequest request);

// A new untitled document from a chosen file: a copy in its own "doc-{n}" folder, opened as a work copy.
// With `file`, the copy is of a tab's content that belongs to that file, and the tab it opens as saves there.
void open_copy_of(OfficeHost& host, const std::filesystem::path& chosen,
                  std::optional<recover::KeptFile> file = std::nullopt);

// The files given at launch, one open each in their order; none makes a new blank document.
void launch_open(OfficeHost& host, const std::vector<std::filesystem::path>& files);

// How the password prompt's Open retries: a file through open_path, a work copy as a locked copy.
dialogs::PasswordOpeners password_openers();

// The return of the load to the window.
void office_open_document(OfficeHost& host, std::uint64_t tab_id, const OpenRequest& request,
                          vorn::Result<LoadResult> loaded);

// Whether the file opens for reading and is no folder; the failure carries its errno.
vorn::Status check_readable(const std::filesystem::path& path);

// The cause of a failed open in the person's words: an ended worker, else from the failure's errno, or,
// for the engine's own failures (no errno), a damaged or foreign file.
QString open_failure_text(const vorn::Error& error);

// Logs the failure with its detail and shows "office.error.open" with the cause in the person's words.
void show_open_error(OfficeHost& host, std::string_view name, const vorn::Error& error);

// folder/"doc-{n}", made empty: an existing one is removed with its content first.
vorn::Result<std::filesystem::path> scratch_path(const std::filesystem::path& folder, std::uint64_t n);

// The path's last component, invalid UTF-8 replaced; empty without a file name.
std::string path_display_name(const std::filesystem::path& path);

// Under the caller's worker lock: the load, the document info and the undo history; the first failure.
// An open that fails, or was given up, after its load succeeded leaves nothing loaded behind in the engine.
void close_loaded(OfficeHost& host, const vorn_lok::client::DocHandle& handle);

vorn::Result<LoadResult> load_document(vorn_lok::client::EngineClient& client, const OpenRequest& request);

}  // namespace vorn_office::open
