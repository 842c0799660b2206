#include "vorn-office/open/open_flow.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <memory>
#include <system_error>
#include <utility>

#include <QTimer>

#include "vorn-base/contract.hpp"
#include "vorn-files/session/registry.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-ipc/utf8.hpp"
#include "vorn-lok/client/doc_clipboard.hpp"
#include "vorn-office/dialogs/dialog_queue.hpp"
#include "vorn-office/files/macro_scan.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/lok/engine_start.hpp"
#include "vorn-office/open/cancel.hpp"
#include "vorn-office/open/lock_file.hpp"
#include "vorn-office/open/view_notices.hpp"
#include "vorn-office/recovery/replay.hpp"
#include "vorn-office/recovery/tab_slots.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::open {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;
namespace registry = vorn_files::session::registry;
using vorn_files::save::WriteAccess;
using vorn_files::session::FileSession;
using vorn_lok::client::DocHandle;
using vorn_lok::client::EngineClient;

namespace {
constexpr std::string_view kTarget = "vorn_office::open";
// When the memory an open used for a while goes back to the system: once the first page's tiles have come.
constexpr std::chrono::milliseconds kTrimAfterOpen{1500};

const std::string& request_password(const OpenRequest& request) {
    static const std::string none;
    if (auto* file = std::get_if<FileRequest>(&request)) return file->password;
    if (auto* locked = std::get_if<LockedCopyRequest>(&request)) return locked->password;
    return none;
}

vorn::Error io_error(const std::error_code& ec, std::string_view what) {
    return vorn::Error(vorn::kind_of_errno(ec.value()), fmt::format("{}: {}", what, ec.message()),
                       ec.value());
}

void fail_open(OfficeHost& host, const OpenRequest& request, const vorn::Error& error) {
    if (auto* file = std::get_if<FileRequest>(&request))
        registry::registry_remove(host.office().sessions, file->registry_id);
    host.office_changed();
    if (error.kind == vorn::ErrorKind::PermissionDenied) {
        dialogs::show_password_prompt(host, request_path(request), !request_password(request).empty(),
                                      !std::holds_alternative<FileRequest>(request));
        return;
    }
    show_open_error(host, request_path(request).string(), error);
}

struct TabParts {
    FileSession session = FileSession::untitled();
    fs::path work_folder;
};

// The file a recovered copy belongs to, with the registry id it now holds there; none when the copy opens
// untitled: another tab has the file open, or the file cannot be told from others (it is gone).
struct TakenOver {
    recover::KeptFile file;
    std::uint64_t registry_id = 0;
};
std::optional<TakenOver> take_over_file(OfficeHost& host, const OpenRequest& request) {
    const auto* copy = std::get_if<CopyRequest>(&request);
    if (!copy || !copy->file) return std::nullopt;
    const fs::path& path = copy->file->path;
    auto checked = registry::registry_open_check(host.office().sessions, path, false);
    if (!checked) {
        log::warn(kTarget, "{}: the recovered copy of {} opens untitled: {}", host.app_id(), path.string(),
                  checked.error().message);
        return std::nullopt;
    }
    if (auto* opened = std::get_if<registry::Opened>(&*checked)) return TakenOver{*copy->file, opened->id};
    // Another tab has the file (the check asked for no second view): two tabs saving to one file would
    // overwrite each other.
    log::info(kTarget, "{}: {} is open in another tab; its recovered copy opens untitled", host.app_id(),
              path.string());
    return std::nullopt;
}

vorn::Result<TabParts> tab_parts(OfficeHost& host, std::uint64_t tab_id, const OpenRequest& request,
                                 const std::optional<TakenOver>& taken) {
    if (auto* file = std::get_if<FileRequest>(&request)) {
        // The engine's copy already sits in the tab's folder, and the engine reads from it.
        auto folder = file->engine_copy ? vorn::Result<fs::path>(file->engine_copy->parent_path())
                                        : scratch_path(host.office().work_folder, tab_id);
        if (!folder) return vorn::fail(folder.error());
        auto session = FileSession::open(file->path);
        if (!session) return vorn::fail(session.error());
        if (file->access != WriteAccess::Writable || file->held_by) session->set_read_only();
        return TabParts{std::move(*session), std::move(*folder)};
    }
    const fs::path& copy = request_path(request);
    if (!copy.has_parent_path()) vorn::contract_stop("a copy sits in its work dir");
    return TabParts{
        taken ? FileSession::recovered(taken->file.path, taken->file.disk) : FileSession::untitled(),
        copy.parent_path()};
}
}  // namespace

void close_loaded(OfficeHost& host, const DocHandle& handle) {
    spawn_engine_job(
        host, [handle](EngineClient& client) { return handle.close(client); },
        [](OfficeHost& h, vorn::Status closed) {
            if (closed)
                log::info(kTarget, "{}: the failed open's document is closed", h.app_id());
            else
                log::error(kTarget, "{}: a failed open's document did not close: {}", h.app_id(),
                           closed.error().message);
        });
}

const fs::path& request_path(const OpenRequest& request) {
    return std::visit([](const auto& r) -> const fs::path& { return r.path; }, request);
}

std::string path_display_name(const fs::path& path) {
    if (!path.has_filename()) return {};
    return vorn_ipc::utf8_lossy(path.filename().native());
}

vorn::Result<fs::path> scratch_path(const fs::path& folder, std::uint64_t n) {
    fs::path dir = folder / fmt::format("doc-{}", n);
    std::error_code ec;
    bool exists = fs::exists(dir, ec);
    if (ec) return vorn::fail(io_error(ec, dir.string()));
    if (exists && (fs::remove_all(dir, ec), ec)) return vorn::fail(io_error(ec, dir.string()));
    if (fs::create_directories(dir, ec); ec) return vorn::fail(io_error(ec, dir.string()));
    return dir;
}

namespace {
// The file a read-only open lets the engine edit: a copy in the tab's own folder that the user may write.
vorn::Result<fs::path> make_engine_copy(OfficeHost& host, std::uint64_t tab_id, const fs::path& path) {
    auto folder = scratch_path(host.office().work_folder, tab_id);
    if (!folder) return vorn::fail(folder.error());
    fs::path copy = *folder / path.filename();
    std::error_code ec;
    if (fs::copy_file(path, copy, ec); ec) return vorn::fail(io_error(ec, path.string()));
    if (fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, ec); ec)
        return vorn::fail(io_error(ec, copy.string()));
    return copy;
}

// The holder of the file's lock when another program has it open. A lock our own engine left behind (its
// worker ended with the file open) goes: no tab of this window has the file, the registry said.
std::optional<std::string> held_by_another(OfficeHost& host, const fs::path& path) {
    auto holder = read_lock(path);
    if (!holder) return std::nullopt;
    auto profile = lok::engine_profile_folder(host.app_kind());
    if (profile && held_by_profile(*holder, *profile)) {
        drop_own_lock(host, path);
        return std::nullopt;
    }
    const std::string& who = holder->name.empty() ? holder->user : holder->name;
    return office_text("office.lock.holder",
                       {{"who", who}, {"user", holder->user}, {"host", holder->host}, {"time", holder->time}})
        .toStdString();
}

// Told who has the file, with the way to edit it now: a copy of its own.
void offer_copy_of_held(OfficeHost& host, const fs::path& path, const std::string& holder) {
    QPointer<OfficeHost> weak(&host);
    show_action_toast(
        host, office_text("office.lock.held", {{"name", path_display_name(path)}, {"holder", holder}}),
        ToastKind::Warning, office_text("office.lock.copy"), [weak, path] {
            if (weak) open_copy_of(*weak, path);
        });
}

std::string_view access_name(WriteAccess access) {
    return access == WriteAccess::FileReadOnly ? "the file refuses writing" : "its folder refuses writing";
}
}  // namespace

vorn::Result<LoadResult> load_document(EngineClient& client, const OpenRequest& request) {
    const auto* file = std::get_if<FileRequest>(&request);
    std::string url =
        vorn_ipc::file_url(file && file->engine_copy ? *file->engine_copy : request_path(request));
    const std::string& password = request_password(request);
    auto handle = password.empty() ? client.open(url) : client.open_with_password(url, password);
    if (!handle) return vorn::fail(handle.error());
    auto info = vorn_lok::view::read_document_info(client, *handle);
    if (!info) return vorn::fail(info.error());
    auto undo = handle->command_values(client, ".uno:Undo");
    if (!undo) return vorn::fail(undo.error());
    return LoadResult{*handle, std::move(*info), std::move(*undo)};
}

vorn::Status check_readable(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return vorn::fail(vorn::Error::from_errno(errno, path.string()));
    struct stat st {};
    int code = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    ::close(fd);
    if (code != 0) return vorn::fail(vorn::Error::from_errno(code, path.string()));
    return {};
}

QString open_failure_text(const vorn::Error& error) {
    // The worker ended under the load: the file is not to blame.
    if (error.kind == vorn::ErrorKind::BrokenPipe) return office_text("office.error.why.stopped");
    switch (error.os_code) {
        case 0:
            return office_text("office.error.why.broken");
        case EACCES:
        case EPERM:
            return office_text("office.error.why.denied");
        case ENOENT:
        case ENOTDIR:
            return office_text("office.error.why.missing");
        case EISDIR:
            return office_text("office.error.why.folder");
        default:
            return office_text("office.error.why.unreadable");
    }
}

void show_open_error(OfficeHost& host, std::string_view name, const vorn::Error& error) {
    // The detail (the engine's own words, the system call's) is for the log; the person reads the cause.
    log::error(kTarget, "{}: {} did not open: {}", host.app_id(), name, error.message);
    show_office_toast(
        host,
        office_text("office.error.open", {{"name", name}, {"error", open_failure_text(error).toStdString()}}),
        ToastKind::Error);
}

void open_path(OfficeHost& host, const fs::path& path, const std::string& password) {
    OfficeState& state = host.office();
    auto checked = registry::registry_open_check(state.sessions, path, false);
    if (!checked) return show_open_error(host, path.string(), checked.error());
    if (auto* focus = std::get_if<registry::Focus>(&*checked)) {
        auto tab = std::find_if(state.tabs.begin(), state.tabs.end(),
                                [&](const DocumentTab& t) { return t.registry_id == focus->id; });
        // Still loading: no tab holds the id yet, and none is active meanwhile.
        state.active_tab = tab == state.tabs.end() ? std::nullopt : std::optional(tab->id);
        host.office_changed();
        return;
    }
    // The engine would meet an unreadable file with its own internals ("type detection failed at ...").
    if (auto readable = check_readable(path); !readable) {
        registry::registry_remove(state.sessions, std::visit([](auto v) { return v.id; }, *checked));
        return show_open_error(host, path.string(), readable.error());
    }
    std::uint64_t id = std::visit([](auto v) { return v.id; }, *checked);
    std::uint64_t tab_id = state.tab_counter++;
    FileRequest request{path, password, id, WriteAccess::Writable, std::nullopt, held_by_another(host, path)};
    if (auto access = vorn_files::save::write_access(path)) {
        request.access = *access;
    } else {
        // Unknown: the save will find out and say so.
        log::warn(kTarget, "{}: cannot tell whether {} may be written: {}", host.app_id(), path.string(),
                  access.error().message);
    }
    if (request.access != WriteAccess::Writable || request.held_by) {
        log::info(kTarget, "{}: {} opens read-only: {}", host.app_id(), path.string(),
                  request.held_by ? "another program has it open" : access_name(request.access));
        auto copy = make_engine_copy(host, tab_id, path);
        if (!copy) {
            registry::registry_remove(state.sessions, id);
            return show_open_error(host, path_display_name(path), copy.error());
        }
        request.engine_copy = std::move(*copy);
    }
    const std::optional<std::string> held_by = request.held_by;
    start_open(host, tab_id, std::move(request));
    if (held_by) offer_copy_of_held(host, path, *held_by);
}

void drop_own_lock(OfficeHost& host, const fs::path& path) {
    auto profile = lok::engine_profile_folder(host.app_kind());
    if (profile && remove_own_lock(path, *profile))
        log::info(kTarget, "{}: the engine's lock of {} is gone", host.app_id(), path.string());
}

void start_open(OfficeHost& host, std::uint64_t tab_id, OpenRequest request) {
    // The open comes forward at once, as "Opening {name}…": what is typed from now on is meant for it and
    // waits for it, rather than going into the document shown before.
    OfficeState& state = host.office();
    auto load = std::make_shared<LoadWatch>();
    state.pending_opens.push_back({tab_id, path_display_name(request_path(request)), state.active_tab, load});
    state.active_tab = tab_id;
    host.office_changed();
    spawn_engine_job(
        host,
        [request, load](EngineClient& client) -> vorn::Result<LoadResult> {
            // Given up while it waited for its turn: the engine is not asked at all.
            if (load->given_up) return vorn::fail(vorn::Error::other("the open was given up"));
            load->worker = client.worker_pid();
            return load_document(client, request);
        },
        [tab_id, request](OfficeHost& h, vorn::Result<LoadResult> loaded) {
            office_open_document(h, tab_id, request, std::move(loaded));
        });
}

void open_copy_of(OfficeHost& host, const fs::path& chosen, std::optional<recover::KeptFile> file) {
    OfficeState& state = host.office();
    std::string name = path_display_name(chosen);
    if (auto readable = check_readable(chosen); !readable)
        return show_open_error(host, name, readable.error());
    auto folder = scratch_path(state.work_folder, state.tab_counter);
    if (!folder) return show_open_error(host, name, folder.error());
    fs::path copy = *folder / name;
    std::error_code ec;
    if (fs::copy_file(chosen, copy, fs::copy_options::overwrite_existing, ec); ec)
        return show_open_error(host, name, io_error(ec, chosen.string()));
    std::uint64_t tab_id = state.tab_counter++;
    start_open(host, tab_id, CopyRequest{copy, std::move(file)});
}

void launch_open(OfficeHost& host, const std::vector<fs::path>& files) {
    if (files.empty()) {
        OfficeState& state = host.office();
        if (state.recovery && !state.recovery->last_run.empty()) {
            state.blank_after_reopen = true;
            return;
        }
        return host.new_document_from_template(0);
    }
    for (const auto& file : files) open_path(host, file, "");
}

dialogs::PasswordOpeners password_openers() {
    return {
        [](OfficeHost& host, const fs::path& path, const std::string& password) {
            open_path(host, path, password);
        },
        [](OfficeHost& host, std::uint64_t tab_id, const fs::path& path, const std::string& password) {
            start_open(host, tab_id, LockedCopyRequest{path, password});
        },
    };
}

void office_open_document(OfficeHost& host, std::uint64_t tab_id, const OpenRequest& request,
                          vorn::Result<LoadResult> loaded) {
    if (end_cancelled_open(host, tab_id, request, loaded)) return;
    OfficeState& state = host.office();
    std::optional<std::uint64_t> shown_before;
    std::erase_if(state.pending_opens, [&](const PendingOpen& p) {
        if (p.tab_id == tab_id) shown_before = p.shown_before;
        return p.tab_id == tab_id;
    });
    // A failed open gives the window back to what it showed before it.
    auto failed = [&](const vorn::Error& error) {
        if (state.active_tab == tab_id) state.active_tab = shown_before;
        fail_open(host, request, error);
        resume_quit_after_opens(host);
    };
    if (!loaded) return failed(loaded.error());
    auto fail_loaded = [&](const vorn::Error& error) {
        close_loaded(host, loaded->handle);
        failed(error);
    };

    auto macros = files::scan_for_macros(host.formats(), request_path(request));
    if (!macros) return fail_loaded(macros.error());
    const auto taken = take_over_file(host, request);
    auto parts = tab_parts(host, tab_id, request, taken);
    if (!parts) {
        if (taken) registry::registry_remove(state.sessions, taken->registry_id);
        return fail_loaded(parts.error());
    }

    auto* view = new vorn_lok::view::LokView(loaded->handle, loaded->info, state.worker,
                                             std::make_shared<vorn_lok::client::SystemClipboard>());
    DocumentTab tab;
    tab.session = std::move(parts->session);
    if (auto* file = std::get_if<FileRequest>(&request)) {
        tab.registry_id = file->registry_id;
        tab.access = file->access;
    }
    if (taken) tab.registry_id = taken->registry_id;
    tab.undo_history = std::move(loaded->undo_history);
    tab.work_folder = std::move(parts->work_folder);
    if (std::holds_alternative<FileRequest>(request)) {
        tab.display_name = path_display_name(request_path(request));
    } else if (taken) {
        tab.display_name = path_display_name(taken->file.path);
    } else {
        auto n = std::to_string(++state.untitled_counter);
        tab.display_name = office_text("office.untitled", {{"n", n}}).toStdString();
    }
    tab.view = make_view_handle(view);
    tab.id = tab_id;
    tab.info = loaded->info;
    tab.open_mode = *macros ? OpenMode::Macros : OpenMode::Plain;
    tab.sealed = !request_password(request).empty();
    tab.replay_base = request_path(request);
    if (auto* file = std::get_if<FileRequest>(&request)) tab.held_by = file->held_by;
    log::info(kTarget, "{}: opened {} as tab {}, risk {}", host.app_id(), tab.display_name, tab_id,
              *macros ? "Some(Macros)" : "None");

    subscribe_view(host, tab);
    state.tabs.push_back(std::move(tab));
    // While the window shows another open still loading, that one keeps the front: it comes with its own
    // document, and the keys typed meanwhile wait for it.
    const bool other_shown = std::any_of(state.pending_opens.begin(), state.pending_opens.end(),
                                         [&](const PendingOpen& p) { return state.active_tab == p.tab_id; });
    if (!other_shown) state.active_tab = tab_id;
    recover::register_open_tab(host, tab_id, request_path(request), !request_password(request).empty());
    recover::replay_kept_input(host, tab_id);
    host.office_changed();
    resume_quit_after_opens(host);
    // The load's replies, the view's set-up and its first tiles leave freed pages behind in the heap and the
    // pools' arenas (about 8 MB after a 10-page open), which the allocator keeps unless asked.
    QTimer::singleShot(kTrimAfterOpen, &host, [] { ::malloc_trim(0); });
}

}  // namespace vorn_office::open
