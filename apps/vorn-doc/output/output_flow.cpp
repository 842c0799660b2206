/*
 * Carries print and export from one dialog value kept in docs.dialog. open_output_dialog fills
 * that slot; run_output takes the value out and puts it back while typed input is queued, or goes
 * on to the print handoff or the save panel. An export continues in callbacks: the panel's answer
 * leads to export_document, whose job ends in a toast. Across these waits the tab travels as an id
 * and is looked up again, since it may have closed in between.
 */
#include "vorn-doc/output/output_flow.hpp"

#include <limits>
#include <string>
#include <utility>

#include "vorn-base/contract.hpp"
#include "vorn-doc/jobs/engine_jobs.hpp"
#include "vorn-doc/jobs/queued_input.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/print/print_handoff.hpp"
#include "vorn-office/save/format.hpp"
#include "vorn-office/save/save_as.hpp"
#include "vorn-office/save/save_flow.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-ui/shell/output_toast.hpp"
#include "vorn-ui/shell/root.hpp"

namespace vorn_doc::output {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;
using vorn_office::office_text;
using vorn_office::ToastKind;

namespace {

constexpr std::string_view kTarget = "vorn_doc::output";

void failed(docs::Docs& docs, const std::string& error) {
    vorn_office::show_office_toast(docs, office_text("doc.output.failed", {{"error", error}}),
                                   ToastKind::Error);
}

void log_writing(const vorn_office::DocumentTab& tab, const docs::Pdf& pdf) {
    log::info(kTarget, "doc: writing a PDF of {} ({})", tab.display_name, jobs::debug_text(pdf));
}

// The export's toast lives on the window's root view, whose Open hands the file to the PDF app or the
// desktop.
void exported_toast(docs::Docs& docs, const fs::path& path) {
    const QString text =
        office_text("doc.output.exported", {{"name", vorn_office::open::path_display_name(path)}});
    auto* toaster = docs.office().toaster.data();
    // Without a toaster, or when its parent is not the shell's root view, the plain open-file
    // toast stands in.
    auto* root = toaster ? qobject_cast<vorn_ui::shell::root::Root*>(toaster->parent()) : nullptr;
    if (!root) return vorn_office::show_open_file_toast(docs, text, path);
    log::info("vorn_office", "{}: {}", docs.app_id(), text.toStdString());
    vorn_ui::shell::root::show_toast(*root, text, 0, path);
}

// The run that comes back after the queued input drained. The user may have opened another dialog while it
// waited: that dialog and what was typed into it stay, and the user learns that nothing was written.
void run_output_again(docs::Docs& docs) {
    // An empty slot means the dialog was closed during the wait, so the run ends silently. Both
    // checks must come before run_output, which would close a different dialog it found in the
    // slot.
    if (std::holds_alternative<docs::dialog::None>(docs.dialog)) return;
    if (!std::holds_alternative<docs::dialog::Output>(docs.dialog)) {
        log::info(kTarget, "doc: the output did not run, another dialog is open");
        vorn_office::show_office_toast(docs, office_text("doc.output.not_run"), ToastKind::Warning);
        return;
    }
    run_output(docs);
}

void start_export(docs::Docs& docs, const vorn_office::DocumentTab& tab, const docs::Pdf& pdf) {
    auto folder = vorn_office::save::save_panel_folder(tab);
    if (!folder) return vorn_office::show_panel_error_toast(docs, vorn_office::kNoFolder);
    const std::string suggested = vorn_office::save::suggested_save_name(tab.display_name, "pdf");
    // The panel answers later, when the window or the tab may be gone. The callback therefore
    // holds a weak pointer, the tab's id and its own copy of the options, not the references
    // passed in.
    QPointer<docs::Docs> weak(&docs);
    const std::uint64_t tab_id = tab.id;
    vorn_office::save::open_save_panel(
        docs, *folder, suggested, [weak, tab_id, pdf](vorn_office::save::PanelAnswer answer) {
            if (!weak) return;
            if (auto* path = std::get_if<fs::path>(&answer))
                return export_document(*weak, tab_id, *path, pdf);
            if (std::holds_alternative<vorn_office::save::PanelCancelled>(answer)) {
                log::info(kTarget, "doc: the export panel was cancelled");
                return;
            }
            // What is left is the error text. std::get throws if the answer holds another
            // alternative, so a new kind of PanelAnswer needs its own branch above.
            vorn_office::show_panel_error_toast(*weak, std::get<std::string>(answer));
        });
}

}  // namespace

// With `all` set a range of 1 to 12 is dropped; otherwise it is kept. Handouts are switched off
// either way. Applying this twice gives the same result, which matters because a run that waited
// for input passes through here again.
docs::Pdf exported_pdf(const docs::dialog::Output& output) {
    docs::Pdf pdf = output.pdf;
    if (output.all) pdf.pages.reset();
    pdf.handouts = false;
    return pdf;
}

void open_output_dialog(docs::Docs& docs, std::uint8_t mode) {
    const vorn_office::DocumentTab* tab = vorn_office::active_tab(docs.office());
    if (!tab) {
        vorn_office::show_office_toast(docs, office_text("command.blocked.no_document"), ToastKind::Warning);
        return;
    }
    // A tab without a view counts as zero pages and gets the range 1 to 0, which exported_pdf
    // drops as long as `all` stays true.
    const std::size_t count = tab->view ? tab->view->pages.size() : 0;
    // Guards the narrowing cast below, where a count of 4294967296 would silently become 0.
    if (count > std::numeric_limits<std::uint32_t>::max()) vorn::contract_stop("a page count");
    docs::dialog::Output output;
    output.mode = mode;
    output.all = true;
    output.tab = tab->id;
    // The values are positional: swapping the boolean fields of Pdf would still compile but change
    // the defaults.
    output.pdf = docs::Pdf{std::pair{1u, static_cast<std::uint32_t>(count)}, false, true, false};
    docs.dialog = std::move(output);
    docs.notify();
}

void run_output(docs::Docs& docs) {
    auto* slot = std::get_if<docs::dialog::Output>(&docs.dialog);
    const bool other = !slot && !std::holds_alternative<docs::dialog::None>(docs.dialog);
    if (!slot) {
        // A different dialog is closed without any output; an already empty slot changes nothing
        // and needs no notify.
        if (other) {
            docs.dialog = docs::dialog::None{};
            docs.notify();
        }
        return;
    }
    // Moved out first, because `slot` points into docs.dialog and the assignment below destroys
    // what it points at.
    docs::dialog::Output output = std::move(*slot);
    docs.dialog = docs::dialog::None{};
    const docs::Pdf pdf = exported_pdf(output);

    const vorn_office::DocumentTab* tab = vorn_office::find_tab(docs.office(), output.tab);
    if (!tab) {
        docs.notify();
        return failed(docs, "the document closed");
    }
    if (jobs::wait_for_queued_input(docs, output.tab, [](vorn_office::OfficeHost& host) {
            run_output_again(static_cast<docs::Docs&>(host));
        })) {
        // The dialog has to be back in the slot before the queue drains: run_output_again looks
        // for it there and gives up on an empty slot.
        output.pdf = pdf;
        docs.dialog = std::move(output);
        docs.notify();
        return;
    }
    // The emptied slot is announced only now; the two early exits above notify for themselves, the
    // second after refilling the slot.
    docs.notify();

    // Any mode other than kExport prints.
    if (output.mode == kExport) return start_export(docs, *tab, pdf);
    log_writing(*tab, pdf);
    vorn_office::print_tab(docs, output.tab,
                           vorn_office::PrintExport{jobs::wire_pages(pdf), pdf.comments, pdf.changes});
}

void export_document(docs::Docs& docs, std::uint64_t tab_id, const fs::path& path, const docs::Pdf& pdf) {
    auto same = vorn_office::save::same_file_check(docs, path);
    // The check has three outcomes: it failed, the path belongs to an open document, or the path
    // is free to write.
    if (!same) return failed(docs, same.error().message);
    if (*same) {
        log::info(kTarget, "doc: the export target is an open document");
        vorn_office::show_office_toast(
            docs, office_text("doc.output.open", {{"name", vorn_office::open::path_display_name(path)}}),
            ToastKind::Error);
        return;
    }
    // Looked up again because the tab may have closed while the panel was up.
    const vorn_office::DocumentTab* tab = vorn_office::find_tab(docs.office(), tab_id);
    if (!tab) return failed(docs, "the document closed");
    log_writing(*tab, pdf);
    // The job finishes after this function has returned, so the callback keeps its own copy of the
    // path.
    vorn_office::spawn_tab_job(docs, tab_id, jobs::pdf_export_job(vorn_ipc::file_url(path), pdf),
                               [path](vorn_office::OfficeHost& host, vorn::Status written) {
                                   auto& docs = static_cast<docs::Docs&>(host);
                                   if (!written) return failed(docs, written.error().message);
                                   exported_toast(docs, path);
                               });
}

}  // namespace vorn_doc::output
