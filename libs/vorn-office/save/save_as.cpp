/*
 * Takes a tab from the question where to save it to a written file under its new name. The panel
 * answers later through a callback, which leads to a toast, a stopped quit or the save itself; the
 * save checks the path, the format and the tabs that hold the file, then exports and writes. The
 * close scope travels through all the steps so that a failure can tell a waiting quit. After the
 * write the tab takes over the new path, and a signed or repaired one is marked to reopen from it.
 */
#include "vorn-office/save/save_as.hpp"

#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/save/conflict.hpp"
#include "vorn-office/save/format.hpp"
#include "vorn-office/save/save_flow.hpp"
#include "vorn-office/save/target.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::save {

namespace log = vorn_platform::logging;
namespace fs = std::filesystem;

constexpr std::string_view kSaveAsTarget = "vorn_office::save";
// The proposed name gets this format whatever the tab's own is: "held.odt" is suggested as
// "held.docx".
constexpr std::string_view kSuggestedFormat = "docx";

namespace {

// A non-blocking panel: the answer arrives from the dialog's signals, the UI thread keeps running. Its
// filters are the formats Save As writes, the suggested name's first; a name typed without an extension
// gets the chosen filter's.
void desktop_save_panel(OfficeHost& host, const fs::path& folder, const std::string& suggested,
                        std::function<void(PanelAnswer)> answer) {
    // The window is the parent, so the dialog goes with it when the window is destroyed first; the
    // destroyed handler below then gives the answer.
    auto* dialog = new QFileDialog(host.office().window.data());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QString::fromStdString(folder.string()));
    QStringList filters;
    QStringList suffixes;
    for (const std::string& format : host.formats().save_as_formats) {
        const QString suffix = QString::fromStdString(format);
        filters << QStringLiteral("%1 (*.%2)").arg(suffix.toUpper(), suffix);
        suffixes << suffix;
    }
    dialog->setNameFilters(filters);
    // An unknown extension gives -1, which max turns into 0, the first filter. With "docx" and
    // "odt" on offer, "a.odt" gives 1. An empty format list leaves 0, which the size check below
    // rejects.
    const auto chosen =
        std::max<qsizetype>(suffixes.indexOf(QString::fromStdString(save_extension(suggested))), 0);
    if (chosen < suffixes.size()) {
        dialog->selectNameFilter(filters[chosen]);
        dialog->setDefaultSuffix(suffixes[chosen]);
    }
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog, filters, suffixes](const QString& f) {
                         log::info(kSaveAsTarget, "office: the save panel's type is {}", f.toStdString());
                         if (const auto at = filters.indexOf(f); at >= 0)
                             dialog->setDefaultSuffix(suffixes[at]);
                     });
    dialog->selectFile(QString::fromStdString(suggested));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shared by the three handlers below, so that the destruction which follows an ordinary answer
    // does not answer a second time.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer, answered](const QString& file) {
        *answered = true;
        answer(fs::path(file.toStdString()));
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [answer, answered] {
        *answered = true;
        answer(PanelCancelled{});
    });
    // Catches a dialog that goes without a choice or a cancel; a caller waiting in a close would
    // otherwise hear nothing.
    QObject::connect(dialog, &QObject::destroyed, [answer, answered] {
        if (!*answered) answer(std::string("the file panel went away without answering"));
    });
    dialog->open();
}

// Holds the panel in use for the whole process; the first call puts the desktop's in.
SavePanel& save_panel() {
    static SavePanel panel = desktop_save_panel;
    return panel;
}

std::optional<fs::path> documents_folder() {
    std::error_code ec;
    // Qt names ~/Documents even when the desktop names no such folder and none exists: only a folder that
    // is there counts. Where the desktop names none that is there, its convention (xdg-user-dirs) is the
    // home folder.
    for (const auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::HomeLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // The error code overload gives false for a folder that cannot be examined, where the
        // plain one would throw.
        if (!folder.isEmpty() && fs::is_directory(folder.toStdString(), ec))
            return fs::path(folder.toStdString());
    }
    return std::nullopt;
}

// The common end of a save that a check turned down: the user sees why, and a close that waited
// for this save learns that it stops.
void refuse(OfficeHost& host, const QString& text, CloseScope scope) {
    show_office_toast(host, text, ToastKind::Error);
    if (scope != CloseScope::None) close::quit_stopped();
}

}  // namespace

void set_save_panel(SavePanel panel) {
    // Calling an empty std::function throws, so an empty panel is replaced before it is stored.
    save_panel() = panel ? std::move(panel) : SavePanel(desktop_save_panel);
}

// The callback goes to the panel as it is. A caller that captures the host in it has to allow for
// the host being gone by then, as ask_save_location does.
void open_save_panel(OfficeHost& host, const fs::path& folder, const std::string& suggested,
                     std::function<void(PanelAnswer)> answer) {
    save_panel()(host, folder, suggested, std::move(answer));
}

std::optional<fs::path> save_panel_folder(const DocumentTab& tab) {
    std::error_code ec;
    // A folder that was moved away or deleted leaves the panel to open where documents go.
    if (const auto& path = tab.session.path();
        path && path->has_parent_path() && fs::is_directory(path->parent_path(), ec))
        return path->parent_path();
    return documents_folder();
}

// Works out folder and name from the tab as it is now, but keeps just its id for the answer,
// because the tab may close while the panel is open.
void ask_save_location(OfficeHost& host, std::uint64_t tab_id, CloseScope scope) {
    const DocumentTab* tab = find_tab(host.office(), tab_id);
    if (!tab) return;
    auto folder = save_panel_folder(*tab);
    // The one stop of a close chain that does not tell the shell that the quit stopped.
    if (!folder) return show_panel_error_toast(host, kNoFolder);
    log::info(kSaveAsTarget, "office: asks where to save tab {}", tab_id);
    const std::string suggested = suggested_save_name(tab->display_name, kSuggestedFormat);
    // The pointer turns null when the host is destroyed, and a late answer is then dropped.
    QPointer<OfficeHost> weak(&host);
    save_panel()(host, *folder, suggested, [weak, tab_id, scope](PanelAnswer answer) {
        if (weak) save_panel_continuation(*weak, tab_id, scope, std::move(answer));
    });
}

// Sorts the three kinds of answer. An error or a cancel ends a running close; a path goes on to
// office_save_as with the scope unchanged.
void save_panel_continuation(OfficeHost& host, std::uint64_t tab_id, CloseScope scope, PanelAnswer answer) {
    if (auto* error = std::get_if<std::string>(&answer)) {
        show_panel_error_toast(host, *error);
        if (scope != CloseScope::None) close::quit_stopped();
    } else if (std::holds_alternative<PanelCancelled>(answer)) {
        log::info(kSaveAsTarget, "office: the save panel was cancelled");
        if (scope != CloseScope::None) close::quit_stopped();
    } else {
        office_save_as(host, tab_id, std::get<fs::path>(answer), scope);
    }
}

void office_save_as(OfficeHost& host, std::uint64_t tab_id, const fs::path& path, CloseScope scope) {
    // A save that has to wait leaves behind a call that starts this function from the top, so the
    // checks below judge the state at that later time. Path and scope are captured by value,
    // because the caller's are gone by then.
    if (detail::save_must_wait(
            host, tab_id, [tab_id, path, scope](OfficeHost& h) { office_save_as(h, tab_id, path, scope); }))
        return;
    OfficeState& state = host.office();
    // The name serves the error texts alone, so a missing tab gives an empty one here and does not
    // end the save yet.
    const DocumentTab* named = find_tab(state, tab_id);
    const std::string name = named ? named->display_name : std::string();
    auto target = canonical_target(path);
    if (!target) return refuse(host, save_error_text(name, target.error()), scope);
    // Matching uses the formats that can be saved, while the error below names those that Save As
    // offers.
    auto format = find_save_format(host.formats().save_formats, *target);
    if (!format) {
        const std::string formats = named_formats_text(host.formats().save_as_formats);
        return refuse(host, office_text("office.error.format", {{"formats", formats}}), scope);
    }
    DocumentTab* tab = find_tab(state, tab_id);
    if (!tab) {
        log::info(kSaveAsTarget, "office: tab {} closed before its save", tab_id);
        return;
    }
    auto holder = same_file_check(host, *target);
    if (!holder) return refuse(host, save_error_text(name, holder.error()), scope);
    // Holding the file is no obstacle when the holder is this very tab; that case is judged next.
    if (*holder && **holder != tab_id) {
        return refuse(host, office_text("office.error.taken", {{"name", open::path_display_name(*target)}}),
                      scope);
    }
    // The target is the tab's own file. It may be overwritten by a tab in plain mode and in the
    // format it already has: own.docx saved to a hard link named own.odt is refused as a
    // conversion.
    if (*holder) {
        auto own = check_save_format(host.formats().save_formats, *tab->session.path());
        const bool same_format = own && *own == *format;
        if (tab->open_mode != OpenMode::Plain || !same_format) {
            return refuse(host, office_text("office.error.convert"), scope);
        }
    }
    // With a close under way the tab is about to go, so it is not marked to reopen.
    const bool reopen = (tab->open_mode == OpenMode::Signed || tab->open_mode == OpenMode::Repaired) &&
                        scope == CloseScope::None;
    const fs::path written = *target;
    // The function passed here gets the exported bytes and does the writing, so it runs after the
    // checks above and repeats the one that may have changed meanwhile.
    detail::start_save(
        host, *tab, *format, scope,
        [written, reopen](OfficeHost& host, DocumentTab& tab, std::string_view bytes) -> SaveOutcome {
            // Another tab may have opened the target while the engine exported.
            auto holder = same_file_check(host, written);
            if (!holder) return save_error(holder.error().message);
            if (*holder && **holder != tab.id) {
                return save_error(fmt::format("{} is open in another tab", written.string()));
            }
            SaveOutcome outcome;
            // When the tab itself holds the target, the read-only session stays in use and the
            // write goes through it, as in the other branch.
            if (tab.session.status() == vorn_files::session::SessionStatus::ReadOnly && !*holder) {
                // A read-only tab's copy elsewhere becomes its own file, with a session that may save.
                auto fresh = vorn_files::session::FileSession::untitled();
                outcome = vorn_files::save::save_as_path(fresh, written, bytes);
                // The tab keeps its old session until the write has succeeded, so a failed copy
                // leaves it as it was.
                if (outcome) {
                    tab.session = std::move(fresh);
                    tab.access = vorn_files::save::WriteAccess::Writable;
                }
            } else {
                outcome = vorn_files::save::save_as_path(tab.session, written, bytes);
            }
            // Path and reopen mark change after a successful write and not before; a failure
            // leaves both alone.
            if (outcome) {
                adopt_saved_path(host, tab.id, outcome->target);
                tab.reopen_after_save = reopen;
            }
            return outcome;
        });
}

void reopen_written_file(OfficeHost& host, std::uint64_t tab_id) {
    const DocumentTab* tab = find_tab(host.office(), tab_id);
    if (!tab || !tab->reopen_after_save) return;
    // Reopening throws away what the tab holds, so no edit may be pending. With the last editing
    // input at 5, 5 applied inputs are enough and 4 are not. If the test fails, the mark stays set
    // for the next save.
    if (!tab->engine_modified && tab->session.status() == vorn_files::session::SessionStatus::Saved &&
        tab->view->inputs_applied >= tab->view->last_editing_input && !tab->saving) {
        log::info(kSaveAsTarget, "office: tab {} reopens the file it wrote", tab_id);
        reload_from_disk(host, tab_id);
    } else {
        log::info(kSaveAsTarget, "office: tab {} has edits since; it reopens after its next save", tab_id);
    }
}

}  // namespace vorn_office::save
