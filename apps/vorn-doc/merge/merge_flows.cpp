/*
 * Every flow settles which tab is the template before it does anything else. Choosing data notes
 * the active tab's id before the file panel opens and stores it with the data once the file is
 * read; the other flows look that id up again at each click and end in a toast when the tab has
 * closed. Previews report their tab ids back, and choosing data refuses those tabs as templates.
 * The run gets its own copy of the data, so it does not depend on what the pane holds later.
 */
#include "vorn-doc/merge/merge_flows.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

#include "vorn-doc/merge/merge.hpp"
#include "vorn-doc/merge/merge_pane.hpp"
#include "vorn-doc/merge/run/merge_flow.hpp"
#include "vorn-office/callbacks/window_callbacks.hpp"
#include "vorn-office/close/file_panel.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_doc::merge {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;
using vorn_office::office_text;
using vorn_office::ToastKind;

namespace {

constexpr std::string_view kTarget = "vorn_doc::merge";

// The cast is unchecked: it relies on the host being a `Docs`, as the one handed to the file panel
// below is.
docs::Docs& as_docs(vorn_office::OfficeHost& host) { return static_cast<docs::Docs&>(host); }

// The file panel's answer: the chosen path goes on to `chosen`; a cancel is only logged, a failure shown.
void ask_path(docs::Docs& docs, bool folder, std::function<void(docs::Docs&, const fs::path&)> chosen) {
    vorn_office::close::ask_for_path(
        docs, folder, [chosen = std::move(chosen)](vorn_office::OfficeHost& host, auto answer) {
            // The window is taken from the callback's own argument; the outer reference is not
            // captured.
            auto& docs = as_docs(host);
            if (auto* path = std::get_if<fs::path>(&answer)) return chosen(docs, *path);
            if (std::holds_alternative<vorn_office::close::PanelCancelled>(answer)) {
                log::info("vorn_office::close", "office: the file panel was cancelled");
                return;
            }
            // After the path and the cancel only the error text is left. `std::get` throws on
            // anything else, so a new kind of answer needs a branch above this line.
            vorn_office::show_panel_error_toast(docs, std::get<std::string>(answer));
        });
}

// A file that cannot be read returns before the model is touched, so the data, template and record
// shown so far stay as they were.
void read_data(docs::Docs& docs, const fs::path& path, std::uint64_t template_tab) {
    auto source = merge_csv_source(path);
    if (!source) {
        vorn_office::show_office_toast(
            docs,
            office_text("doc.merge.unreadable", {{"name", vorn_office::open::path_display_name(path)},
                                                 {"error", source.error().message}}),
            ToastKind::Error);
        return;
    }
    // The rows are counted before the move below, after which `source` can no longer be relied on.
    log::info(kTarget, "doc: merge data has {} rows", source->records.size());
    // The model is complete before `notify`, so a redraw finds the data, its template and the new
    // generation together.
    take_source(merge_of(docs), std::move(*source), template_tab);
    docs.notify();
}

}  // namespace

void start_mail_merge(docs::Docs& docs) {
    const vorn_office::DocumentTab* active = vorn_office::active_tab(docs.office());
    if (!active) {
        vorn_office::show_office_toast(docs, office_text("command.blocked.no_document"), ToastKind::Warning);
        return;
    }
    // Only the id goes into the callback: the tab may close or another become active while the
    // panel is open.
    const std::uint64_t template_tab = active->id;
    const auto& previews = merge_of(docs).previews;
    if (std::find(previews.begin(), previews.end(), template_tab) != previews.end()) {
        vorn_office::show_office_toast(docs, office_text("doc.merge.from_preview"), ToastKind::Warning);
        return;
    }
    ask_path(docs, false,
             [template_tab](docs::Docs& docs, const fs::path& path) { read_data(docs, path, template_tab); });
}

std::optional<std::uint64_t> merge_template(docs::Docs& docs) {
    const Merge& merge = merge_of(docs);
    // A template that was never set and one whose tab has closed end alike, in the toast below.
    if (merge.template_tab && vorn_office::find_tab(docs.office(), *merge.template_tab))
        return merge.template_tab;
    vorn_office::show_office_toast(docs, office_text("doc.merge.gone"), ToastKind::Warning);
    return std::nullopt;
}

void insert_merge_field(docs::Docs& docs, const std::string& name) {
    const auto tab_id = merge_template(docs);
    if (!tab_id) return;
    // Not tested for null: `merge_template` has just found this tab, and nothing closes it in
    // between.
    vorn_office::DocumentTab* tab = vorn_office::find_tab(docs.office(), *tab_id);
    // A tab without a view takes no field; the click then does nothing and shows no toast.
    if (tab->view) vorn_office::callbacks::insert_merge_field(*tab->view, name);
}

void preview_merge_record(docs::Docs& docs, const MergeSource& source, std::uint64_t record) {
    const auto tab_id = merge_template(docs);
    if (!tab_id) return;
    // The preview's id may arrive after the window has gone; the weak pointer then lets it drop.
    QPointer<docs::Docs> weak(&docs);
    run::start_merge_preview(docs, *tab_id, merge_data(source), record_index(source, record),
                             [weak](std::uint64_t preview) {
                                 if (weak) merge_of(*weak).previews.push_back(preview);
                             });
}

void generate_merge(docs::Docs& docs, const MergeSource& source, bool pdf) {
    const auto tab_id = merge_template(docs);
    if (!tab_id) return;
    // The template is checked before the folder is asked for, so a closed one opens no panel. Data
    // and format are copied here and stay as they were at the click.
    ask_path(docs, true,
             [tab = *tab_id, data = merge_data(source), pdf](docs::Docs& docs, const fs::path& folder) {
                 run::write_merge_output(docs, tab, data,
                                         pdf ? run::MergeFormat::Pdf : run::MergeFormat::Docx, folder);
             });
}

}  // namespace vorn_doc::merge
