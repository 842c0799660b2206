/*
 * Takes an open document from a save request to a written file. An entry point checks the tab, a
 * tab job exports the bytes from the engine, and a writer then puts them into the session's file.
 * A request that comes while input is queued or another save runs is parked in the shared office
 * state and later starts again from its entry point. Results pass through end_save to finish_save,
 * which opens the conflict dialog, reports the failure, or updates the registry and carries on a
 * pending close. Tabs are found again by id after each wait, because they may have closed
 * meanwhile.
 */
#include "vorn-office/save/save_flow.hpp"

#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <fmt/format.h>

#include <utility>

#include "vorn-files/session/registry.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/dialogs/dialog_queue.hpp"
#include "vorn-office/files/copies.hpp"
#include "vorn-office/files/macro_scan.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/recovery/tab_slots.hpp"
#include "vorn-office/save/format.hpp"
#include "vorn-office/save/save_as.hpp"
#include "vorn-office/save/target.hpp"
#include "vorn-office/save/text_form.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::save {

namespace log = vorn_platform::logging;
namespace fs = std::filesystem;
namespace registry = vorn_files::session::registry;
using vorn_files::save::SaveError;
using vorn_files::session::SessionStatus;

constexpr std::string_view kTarget = "vorn_office::save";

// Gives a bare message the shape finish_save and report_save_failure take, so failures found
// outside a writer follow the same route as a writer's own.
SaveOutcome save_error(std::string text) {
    return std::unexpected(SaveError::io_error(vorn::Error::other(std::move(text))));
}

vorn::Result<std::string> read_undo_history(vorn_lok::client::EngineClient& client,
                                            const vorn_lok::client::DocHandle& handle) {
    return handle.command_values(client, ".uno:Undo");
}

namespace {
// A folder for the tab's copies on the system's temporary disk, made when missing: this process's own,
// which only its user may enter; none when such a folder cannot be had.
std::optional<fs::path> spare_work_folder(const fs::path& work_folder) {
    // With an error code, a missing temporary directory ends in none instead of an exception.
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return std::nullopt;
    // The process id keeps running instances apart: process 4211 uses vorn-doc-4211. A folder left
    // by an earlier process with the same id shows up as EEXIST and must pass the checks below.
    const fs::path spare = base / fmt::format("vorn-doc-{}", ::getpid());
    if (::mkdir(spare.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat seen {};
    // lstat judges a symbolic link as a link, so one planted under this name is refused, as is
    // another user's folder. Any group or other permission also refuses it: 0755 & 077 leaves 055,
    // while 0700 leaves 0.
    if (::lstat(spare.c_str(), &seen) != 0 || !S_ISDIR(seen.st_mode) || seen.st_uid != ::getuid() ||
        (seen.st_mode & 077) != 0)
        return std::nullopt;
    const fs::path folder = spare / work_folder.filename();
    // EEXIST is accepted because a second fallback for the same work folder finds its folder
    // already made.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    return folder;
}
}  // namespace

// Has the engine write a copy to disk, reads it back as bytes and adds the undo history. Both must
// succeed, or the caller gets an error and writes nothing. The inputs_ran field is left for the
// caller to fill.
vorn::Result<Exported> export_content(vorn_lok::client::EngineClient& client,
                                      const vorn_lok::client::DocHandle& handle, const fs::path& work_folder,
                                      std::string_view format, bool sealed,
                                      std::optional<TextForm> text_form) {
    // Follows whichever folder took the copy, so the removal for a sealed document below looks in
    // the right place.
    fs::path folder = work_folder;
    auto bytes = files::files_copy_write(client, handle, folder, format);
    if (!bytes) {
        // The work folder lives in the data folder, whose disk may be full while the target's has room.
        auto spare = spare_work_folder(work_folder);
        if (!spare) return vorn::fail(std::move(bytes.error()));
        log::warn(kTarget, "office: the copy did not write in the work folder ({}); it goes to {}",
                  bytes.error().message, spare->string());
        auto again = files::files_copy_write(client, handle, *spare, format);
        // When both folders fail, the first error is the one returned, since it tells why the
        // usual place did not work.
        if (!again) return vorn::fail(std::move(bytes.error()));
        bytes = std::move(again);
        folder = *spare;
    }
    // Only the bytes in memory are converted; the copy on disk stays as the engine wrote it.
    if (text_form) *bytes = in_text_form(*bytes, *text_form);
    if (sealed) {
        // The copy holds the protected document's content without its password; the bytes are read.
        const fs::path copy = folder / fmt::format("save.{}", format);
        std::error_code ec;
        // A copy that is already gone leaves ec clear and counts as removed. A real failure is
        // logged and the save goes on, because the bytes are already in memory.
        if (fs::remove(copy, ec); ec)
            log::error(kTarget, "office: the copy {} stays: {}", copy.string(),
                       vorn::Error::from_errno(ec.value()).message);
    }
    auto undo = read_undo_history(client, handle);
    if (!undo) return vorn::fail(std::move(undo.error()));
    return Exported{std::move(*bytes), std::move(*undo)};
}

QString save_error_text(std::string_view name, std::string_view error) {
    return office_text("office.error.save", {{"name", name}, {"error", error}});
}

// An error without a system code is shown with its own message. With a code, the raw message goes
// to the log and the person reads a translated cause: ENOSPC, for example, gives the text of
// office.save.why.full.
QString save_error_text(std::string_view name, const vorn::Error& error) {
    if (error.os_code == 0) return save_error_text(name, error.message);
    log::error(kTarget, "office: {} did not save: {}", name, error.message);
    std::string_view cause;
    switch (error.os_code) {
        case EACCES:
        case EPERM:
            cause = "office.save.why.denied";
            break;
        case ENOSPC:
        case EDQUOT:
            cause = "office.save.why.full";
            break;
        case ENOENT:
        case ENOTDIR:
            cause = "office.save.why.missing";
            break;
        case EROFS:
            cause = "office.save.why.read_only_disk";
            break;
        default:
            cause = "office.save.why.failed";
    }
    return save_error_text(name, office_text(cause).toStdString());
}

// Without a default case, a compiler that warns about unhandled enumerators points here when a
// status is added. The return after the switch covers values outside the enumeration.
std::string_view refusing_state_label(SessionStatus status) {
    switch (status) {
        case SessionStatus::Loading:
            return "office.state.loading";
        case SessionStatus::LoadFailed:
            return "office.state.load_failed";
        case SessionStatus::Saving:
            return "office.state.saving";
        case SessionStatus::ReadOnly:
            return "office.state.read_only";
        case SessionStatus::ExternalModified:
            return "office.state.external";
        case SessionStatus::Saved:
            return "office.state.saved";
        case SessionStatus::Dirty:
            return "office.state.dirty";
        case SessionStatus::SaveFailed:
            return "office.state.failed";
    }
    return "office.state.failed";
}

namespace detail {

namespace {
// Compares without regard to case, so NOTES.TXT counts. A file named just .txt has no extension
// for std::filesystem and does not.
bool is_text_file(const fs::path& path) {
    std::string extension = path.extension().string();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".txt";
}
}  // namespace

// True means the request was parked and the caller must return at once. When it runs again it
// repeats these checks, so it may wait more than once. A closed tab gives false, which leaves the
// caller to deal with it.
bool save_must_wait(OfficeHost& host, std::uint64_t tab_id, std::function<void(OfficeHost&)> again) {
    OfficeState& state = host.office();
    const DocumentTab* tab = find_tab(state, tab_id);
    if (!tab) return false;
    // With 5 inputs queued and 3 applied, a save now would miss the last two, so it waits for
    // them.
    if (tab->view && tab->view->inputs_applied < tab->view->inputs_queued) {
        log::info("vorn_office", "{}: tab {} waits for queued input", host.app_id(), tab_id);
        state.input_waits.push_back({tab_id, std::move(again)});
        return true;
    }
    // One save per tab runs at a time; the running one collects these requests when its job ends.
    if (tab->saving) {
        log::info(kTarget, "office: a save of tab {} waits for the running one", tab_id);
        state.save_waits.push_back({tab_id, std::move(again)});
        return true;
    }
    return false;
}

// Tells whether the document has moved on since the export began, either by an edit already
// applied or by an editing input still on its way.
bool edited_during_save(const DocumentTab& tab, std::uint64_t changes_at_start) {
    if (!tab.view) vorn::contract_stop("a DocumentTab has no LokView");
    if (tab.view->edits_applied != changes_at_start) return true;
    // If the last editing input is number 12 and only 10 are applied, an edit is still to come,
    // even though edits_applied has not changed yet.
    return tab.view->inputs_applied < tab.view->last_editing_input;
}

// Splits the list in two and keeps the order in both. The caller owns the taken entries, so a
// request that parks itself again while they run goes into the state's list and does not disturb
// the loop.
std::vector<TabWait> take_save_waits(OfficeState& state, std::uint64_t tab_id) {
    std::vector<TabWait> taken;
    std::vector<TabWait> kept;
    for (auto& wait : state.save_waits) (wait.tab_id == tab_id ? taken : kept).push_back(std::move(wait));
    state.save_waits = std::move(kept);
    return taken;
}

// Decides whether a close that asked for this save may go on, then runs the parked requests. They
// come last, so they see the finished state, including a tab that has just been closed.
void end_save(OfficeHost& host, std::uint64_t tab_id, SaveOutcome outcome, std::optional<std::string> undo,
              CloseScope scope, std::uint64_t changes_at_start, std::vector<TabWait> waits) {
    const DocumentTab* tab = find_tab(host.office(), tab_id);
    // Must be worked out before finish_save, which may close the tab.
    const bool edited = tab && edited_during_save(*tab, changes_at_start);
    if (scope != CloseScope::None && edited && outcome.has_value()) {
        // The close would lose what was typed during the save: save it as a plain save and ask again.
        finish_save(host, tab_id, std::move(outcome), std::move(undo), CloseScope::None);
        close::request_close_tab(host, tab_id, scope);
    } else {
        finish_save(host, tab_id, std::move(outcome), std::move(undo), scope);
    }
    for (auto& wait : waits) wait.run(host);
}

// The writer holds no state and is given the tab when the export is done, not when the save
// starts.
Writer plain_writer() {
    return [](OfficeHost&, DocumentTab& tab, std::string_view bytes) {
        return vorn_files::save::save_plain(tab.session, bytes);
    };
}

Writer keep_local_writer() {
    return [](OfficeHost&, DocumentTab& tab, std::string_view bytes) {
        return vorn_files::save::save_keep_local(tab.session, bytes);
    };
}

// Call only after save_must_wait has returned false and the format is known to be writable. The
// tab reference is used only until the job is spawned; the completion looks the tab up by id.
void start_save(OfficeHost& host, DocumentTab& tab, std::string_view format, CloseScope scope,
                Writer writer) {
    if (!tab.view) vorn::contract_stop("a DocumentTab has no LokView");
    // Set before the job is spawned, so that a further save request is parked from now on; the
    // completion clears it.
    tab.saving = true;
    const fs::path work_folder = tab.work_folder;
    const bool sealed = tab.sealed;
    // end_save compares this count with the later one to notice edits made while the job ran.
    const std::uint64_t changes_at_start = tab.view->edits_applied;
    const std::uint64_t tab_id = tab.id;
    // A text file keeps its encoding and its byte-order mark, or the lack of one.
    std::optional<TextForm> text_form;
    // Read now, while the old file is still on disk, because the writer will replace it. For other
    // files it stays empty and the bytes pass unchanged.
    if (format == "txt" && tab.session.path() && is_text_file(*tab.session.path()))
        text_form = text_form_of(*tab.session.path());
    host.office_changed();
    // The lambdas capture values, not the tab, which may close before they run. The format becomes
    // a string of its own because the view need not outlive this call.
    spawn_tab_job(
        host, tab_id,
        [work_folder, sealed, format = std::string(format), text_form, ran = tab.view->inputs_ran()](
            vorn_lok::client::EngineClient& client, const vorn_lok::client::DocHandle& handle) {
            // Under the worker lock: the bytes hold exactly the inputs the engine has run by now.
            const std::uint64_t through = ran->load();
            auto exported = export_content(client, handle, work_folder, format, sealed, text_form);
            if (exported) exported->inputs_ran = through;
            return exported;
        },
        [tab_id, scope, changes_at_start, writer = std::move(writer)](OfficeHost& host,
                                                                      vorn::Result<Exported> exported) {
            // Taken before the lookup, so requests parked for a tab that has closed are dropped
            // with it.
            auto waits = take_save_waits(host.office(), tab_id);
            DocumentTab* tab = find_tab(host.office(), tab_id);
            if (!tab) {
                log::info(kTarget, "office: tab {} closed during its save", tab_id);
                return;
            }
            tab->saving = false;
            SaveOutcome outcome = save_error("");
            std::optional<std::string> undo;
            if (!exported) {
                outcome = save_error(exported.error().message);
            } else {
                outcome = writer(host, *tab, exported->bytes);
                undo = std::move(exported->undo_history);
                // The file now holds the document as the input kept for a restart starts from.
                if (outcome && tab->session.path()) {
                    // Inputs run after the export are not in the bytes and must stay for a replay:
                    // with 40 counted and 43 sent, 41 to 43 are kept.
                    tab->view->forget_sent_through(exported->inputs_ran);
                    tab->replay_base = tab->session.path();
                }
                // Swapping with an empty string gives the buffer back at once, whereas clear would
                // usually keep its capacity.
                std::string().swap(exported->bytes);
            }
            // The tab may be closed in here, so the pointer must not be used afterwards.
            end_save(host, tab_id, std::move(outcome), std::move(undo), scope, changes_at_start,
                     std::move(waits));
        });
}

}  // namespace detail

// Saves to the tab's own file, or asks for a location where that cannot be done. The checks run
// before the export, so a refused save costs the engine no work.
void save_tab(OfficeHost& host, std::uint64_t tab_id, CloseScope scope) {
    // The parked call holds only the id and scope, and looks the tab up afresh when it runs.
    if (detail::save_must_wait(host, tab_id, [tab_id, scope](OfficeHost& h) { save_tab(h, tab_id, scope); }))
        return;
    DocumentTab* tab = find_tab(host.office(), tab_id);
    if (!tab) {
        log::info(kTarget, "office: tab {} closed before its save", tab_id);
        return;
    }
    // The scope goes along to the location dialog, so a close that asked for this save is not
    // forgotten.
    if (!tab->session.path() || tab->open_mode != OpenMode::Plain) {
        ask_save_location(host, tab_id, scope);
        return;
    }
    if (tab->session.status() == SessionStatus::ReadOnly) {
        // Nothing may replace the file: the refusal says so, and Save As offers a file that can be written.
        report_save_failure(host, tab_id, std::unexpected(SaveError::refusal(SessionStatus::ReadOnly)));
        ask_save_location(host, tab_id, scope);
        return;
    }
    if (tab->sealed) {
        // Goes through finish_save, so that a pending quit is stopped along with the report.
        finish_save(host, tab_id, save_error(std::string(kSealedSaveRefused)), std::nullopt, scope);
        return;
    }
    auto format = check_save_format(host.formats().save_formats, *tab->session.path());
    if (!format) {
        finish_save(host, tab_id, save_error(format.error().message), std::nullopt, scope);
        return;
    }
    detail::start_save(host, *tab, *format, scope, detail::plain_writer());
}

// Writes the tab's version over a file that was changed on disk. The path and format are checked
// again, since this call may have waited in between.
void keep_mine_save(OfficeHost& host, std::uint64_t tab_id, CloseScope scope) {
    if (detail::save_must_wait(host, tab_id,
                               [tab_id, scope](OfficeHost& h) { keep_mine_save(h, tab_id, scope); }))
        return;
    DocumentTab* tab = find_tab(host.office(), tab_id);
    if (!tab) {
        log::info(kTarget, "office: tab {} closed before its save", tab_id);
        return;
    }
    if (!tab->session.path()) {
        finish_save(host, tab_id, save_error("no path"), std::nullopt, scope);
        return;
    }
    auto format = check_save_format(host.formats().save_formats, *tab->session.path());
    if (!format) {
        finish_save(host, tab_id, save_error(format.error().message), std::nullopt, scope);
        return;
    }
    if (auto stamp = vorn_files::session::disk_stamp(*tab->session.path())) {
        // Makes the file's present state the one the session knows, so the change already seen no
        // longer counts as a conflict for the plain writer. This must come before the save starts.
        tab->session.disk_seen(*stamp);
        detail::start_save(host, *tab, *format, scope, detail::plain_writer());
    } else {
        // The file is gone: write it anew without comparing with the disk.
        detail::start_save(host, *tab, *format, scope, detail::keep_local_writer());
    }
}

// Does nothing for a success. If the tab has closed, the toast still appears, with an empty name
// and no session to mark.
void report_save_failure(OfficeHost& host, std::uint64_t tab_id, const SaveOutcome& outcome) {
    if (outcome) return;
    DocumentTab* tab = find_tab(host.office(), tab_id);
    const std::string name = tab ? tab->display_name : std::string();
    const SaveError& failure = outcome.error();
    // A refusal names the refusing state as the tab shows it, in the person's language.
    QString text;
    switch (failure.kind) {
        case SaveError::Kind::Refused:
            text = save_error_text(name, office_text(refusing_state_label(failure.refused)).toStdString());
            break;
        case SaveError::Kind::Io:
            // Picks the overload for vorn::Error, which turns a system code into a translated
            // cause.
            text = save_error_text(name, failure.io);
            break;
        case SaveError::Kind::ExternalChange:
            text = save_error_text(name, office_text("office.state.external").toStdString());
            break;
    }
    if (tab) tab->session.mark_save_failed_before_write();
    show_office_toast(host, text, ToastKind::Error);
    host.office_changed();
}

// Ends a save in one of three ways: a conflict dialog, a reported failure or a success. Only a
// success reaches the registry, the undo history and the close.
void finish_save(OfficeHost& host, std::uint64_t tab_id, SaveOutcome outcome,
                 std::optional<std::string> undo_history, CloseScope scope) {
    OfficeState& state = host.office();
    if (!outcome && outcome.error().kind == SaveError::Kind::ExternalChange) {
        // The dialog keeps the scope, so a pending close waits for the answer and the quit is not
        // stopped here.
        dialogs::put_dialog(host, dialogs::Conflict{tab_id, scope});
        host.office_changed();
        return;
    }
    if (!outcome) {
        report_save_failure(host, tab_id, outcome);
        if (scope != CloseScope::None) close::quit_stopped();
        return;
    }
    log::info(kTarget, "office: saved {}", outcome->target.string());
    if (DocumentTab* tab = find_tab(state, tab_id)) {
        if (tab->registry_id) {
            // The file is already written, so a failed rename in the registry is shown but does
            // not turn the save into a failure.
            if (auto moved = registry::registry_rename(state.sessions, *tab->registry_id, outcome->target);
                !moved) {
                log::error(kTarget, "office: the saved file did not register: {}", moved.error().message);
                show_engine_error_toast(host, moved.error().message);
            }
        }
        // A save without a fresh history leaves the tab's earlier one in place.
        if (undo_history) tab->undo_history = std::move(*undo_history);
    }
    QPointer<OfficeHost> weak(&host);
    // A zero timer fires once control is back in the event loop, so the reopening does not start
    // in the middle of this call or of the requests end_save still has to run. The tab may be
    // closed by then, hence the id.
    QTimer::singleShot(0, &host, [weak, tab_id] {
        if (weak) reopen_written_file(*weak, tab_id);
    });
    host.office_changed();
    if (scope == CloseScope::None) return;
    // The saved tab goes first, then the close moves on to whatever else its scope covers.
    close::close_tab_now(host, tab_id);
    close::continue_close(host, scope);
}

// Brings the tab's registry entry, open mode, name and sealed flag in line with a file it was
// saved to. The tab must be open. Failed checks are reported, but the remaining steps still run.
void adopt_saved_path(OfficeHost& host, std::uint64_t tab_id, const fs::path& saved) {
    OfficeState& state = host.office();
    DocumentTab* tab = find_tab(state, tab_id);
    if (!tab) vorn::contract_stop("the tab is open");
    if (tab->registry_id) registry::registry_remove(state.sessions, *tab->registry_id);
    // Cleared before the new check, so the tab does not keep the id of a removed entry if that
    // check fails.
    tab->registry_id.reset();
    if (auto check = registry::registry_open_check(state.sessions, saved, false)) {
        // Whichever answer the check gives, it carries an id, and the tab takes it over.
        tab->registry_id = std::visit([](auto answer) { return answer.id; }, *check);
    } else {
        report_save_failure(host, tab_id, save_error(check.error().message));
    }
    if (auto macros = files::scan_for_macros(host.formats(), saved)) {
        tab->open_mode = *macros ? OpenMode::Macros : OpenMode::Plain;
    } else {
        report_save_failure(host, tab_id, save_error(macros.error().message));
        // When the scan fails, the file is treated as if it had macros. Since save_tab writes in
        // place only in Plain mode, the next save then asks for a location.
        tab->open_mode = OpenMode::Macros;
    }
    tab->display_name = open::path_display_name(saved);
    // The engine wrote the new file without a password.
    tab->sealed = false;
    recover::follow_saved_name(host, tab_id);
}

// Gives the id of the first tab whose file is the same as the path, or none. The tab being saved
// is not left out, so choosing its own file returns its own id. An error means the path itself
// could not be resolved.
vorn::Result<std::optional<std::uint64_t>> same_file_check(OfficeHost& host, const fs::path& path) {
    auto target = canonical_target(path);
    if (!target) return vorn::fail(std::move(target.error()));
    for (const DocumentTab& tab : host.office().tabs) {
        if (!tab.session.path()) continue;
        auto same = vorn_files::save::same_file(*tab.session.path(), *target);
        if (!same) {
            log::warn(kTarget, "office: tab {} has no file to compare: {}", tab.id, same.error().message);
            // One tab whose file cannot be compared must not block the check for the others.
            continue;
        }
        if (*same) return tab.id;
    }
    return std::nullopt;
}

}  // namespace vorn_office::save
