/*
 * Runs previews and file generation as chains of callbacks, each step handing its data to the next
 * by value. Both entry points wait for queued input, look up the template tab, reserve a snapshot
 * path and save the template there through a tab job. A preview then opens that snapshot as a tab
 * and fills the live document, while generation passes it to run_merge_records on a background
 * pool and reports by toast. Tabs travel between steps as ids and are looked up again, because a
 * tab can close in between.
 */
#include "vorn-doc/merge/run/merge_flow.hpp"

#include <QPointer>

#include <utility>

#include "vorn-base/contract.hpp"
#include "vorn-doc/jobs/engine_jobs.hpp"
#include "vorn-doc/jobs/queued_input.hpp"
#include "vorn-doc/merge/run/records.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/save/save_flow.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/tasks.hpp"

namespace vorn_doc::merge::run {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;
using vorn_office::office_text;
using vorn_office::ToastKind;

namespace {

constexpr std::string_view kTarget = "vorn_doc::merge::run";

// The cast is unchecked, so it holds just for a host that really is a Docs; the jobs here are
// started with one.
docs::Docs& as_docs(vorn_office::OfficeHost& host) { return static_cast<docs::Docs&>(host); }

void engine_error(docs::Docs& docs, const std::string& error) {
    vorn_office::show_engine_error_toast(docs, error);
}

// The next tab id with its fresh work folder; none, with the error shown, when the folder cannot be made.
std::optional<std::pair<std::uint64_t, fs::path>> next_snapshot(docs::Docs& docs) {
    vorn_office::OfficeState& state = docs.office();
    // The id is used up even when the folder cannot be made, so ids may have gaps but are not
    // handed out twice.
    const std::uint64_t id = state.tab_counter++;
    auto folder = vorn_office::open::scratch_path(state.work_folder, id);
    if (!folder) {
        engine_error(docs, folder.error().message);
        return std::nullopt;
    }
    return std::pair{id, *folder / "merge.odt"};
}

// Runs once the preview tab is ready. The title changes at once, while the fill goes through a tab
// job; `n` is the record number counted from 1.
void fill_preview(docs::Docs& docs, std::uint64_t preview, const std::string& title,
                  const std::vector<std::string>& names, const std::vector<std::string>& values,
                  std::size_t n, const fs::path& copy) {
    vorn_office::DocumentTab* tab = vorn_office::find_tab(docs.office(), preview);
    // The preview may have been closed while it was loading, and then there is nothing left to
    // fill or report.
    if (!tab) return;
    tab->display_name =
        office_text("doc.merge.preview_name", {{"name", title}, {"n", std::to_string(n)}}).toStdString();
    docs.notify();
    // The filled record is the preview's own content, not an edit to save: the engine stores it as the
    // preview's work copy, which clears its modified flag, and its undo history then stands for the saved
    // content, as after a save; only the person's own edits count.
    auto fill = [fields = jobs::merge_fields_job(names, values), url = vorn_ipc::file_url(copy)](
                    vorn_lok::client::EngineClient& client,
                    const vorn_lok::client::DocHandle& doc) -> vorn::Result<std::string> {
        // A failure here or in the store ends the job early, so the undo history is read, and
        // later set on the tab, after both have succeeded.
        if (auto filled = fields(client, doc); !filled) return vorn::fail(filled.error());
        if (auto stored = doc.save_owned(client, url, "odt"); !stored) return vorn::fail(stored.error());
        return vorn_office::save::read_undo_history(client, doc);
    };
    vorn_office::spawn_tab_job(docs, preview, std::move(fill),
                               [preview](vorn_office::OfficeHost& host, vorn::Result<std::string> undo) {
                                   if (!undo) return engine_error(as_docs(host), undo.error().message);
                                   // The tab is looked up again, since the pointer found before
                                   // the job started may no longer be valid when the result
                                   // arrives.
                                   if (auto* tab = vorn_office::find_tab(host.office(), preview))
                                       tab->undo_history = std::move(*undo);
                               });
}

void run_mail_merge(docs::Docs& docs, MergeJob job, const fs::path& folder) {
    log::info(kTarget, "doc: merging {} records", job.records.size());
    // The run can outlast the window. QPointer turns null when the Docs is destroyed, which the
    // continuation checks before showing a toast.
    QPointer<docs::Docs> weak(&docs);
    // The pool thread owns its job outright, so closing the template or changing the pane's data
    // does not affect a run under way.
    vorn_qt::spawn(vorn_qt::general_pool(), [job = std::move(job)] { return run_merge_records(job); })
        .then(
            &docs,
            [weak, folder](QObject*, MergeResult result) {
                if (!weak) return;
                if (!result) {
                    // The record number in the error already counts from 1, so it goes into the
                    // text unchanged.
                    vorn_office::show_office_toast(
                        *weak,
                        office_text("doc.merge.failed", {{"n", std::to_string(result.error().record)},
                                                         {"error", result.error().error.message}}),
                        ToastKind::Error);
                    return;
                }
                const std::string n = std::to_string(*result);
                vorn_office::show_office_toast(
                    *weak,
                    office_text(*result == 1 ? "doc.merge.done.one" : "doc.merge.done",
                                {{"n", n}, {"folder", folder.string()}}),
                    ToastKind::Success);
            },
            [] { log::info(kTarget, "doc: the merge ended after its window closed"); });
}

}  // namespace

void start_merge_preview(docs::Docs& docs, std::uint64_t template_tab, const MergeData& data,
                         std::size_t index, std::function<void(std::uint64_t)> opened) {
    // When this returns true the callback starts the whole function again later, so the checks
    // below run against the state of that moment. `[=]` copies the data itself, although it came
    // in as a reference, so the caller's copy need not survive the wait.
    if (jobs::wait_for_queued_input(docs, template_tab, [=](vorn_office::OfficeHost& host) {
            start_merge_preview(as_docs(host), template_tab, data, index, opened);
        }))
        return;
    // A bad index is a caller's mistake, not something to show in a toast: with 3 rows, 0 to 2
    // pass and 3 stops.
    if (index >= data.rows.size()) vorn::contract_stop("a merge record within the data");
    const vorn_office::DocumentTab* tab = vorn_office::find_tab(docs.office(), template_tab);
    if (!tab) return engine_error(docs, "the source document closed");
    // Copied now because the tab pointer must not be kept across the save job.
    const std::string title = tab->display_name;
    auto snapshot = next_snapshot(docs);
    if (!snapshot) return;
    const auto [preview, path] = *snapshot;
    // The continuation takes the names and the one row it needs, not the whole data set.
    vorn_office::spawn_tab_job(
        docs, template_tab, jobs::save_odt_job(vorn_ipc::file_url(path)),
        [preview, path, title, names = data.names, values = data.rows[index], index, opened](
            vorn_office::OfficeHost& host, vorn::Status saved) {
            auto& docs = as_docs(host);
            if (!saved) return engine_error(docs, saved.error().message);
            log::info(kTarget, "doc: previewing merge record {}", index + 1);
            // The caller learns the id before start_open is called, so it can already recognise
            // the tab as a preview when the open begins.
            if (opened) opened(preview);
            vorn_office::open::start_open(docs, preview, vorn_office::open::CopyRequest{path});
            // Filling runs replace commands on the loaded document, so it has to wait until the
            // preview's tab is ready.
            jobs::when_tab_ready(docs, preview, [=](vorn_office::OfficeHost& host) {
                fill_preview(as_docs(host), preview, title, names, values, index + 1, path);
            });
        });
}

void write_merge_output(docs::Docs& docs, std::uint64_t template_tab, const MergeData& data,
                        MergeFormat format, const fs::path& folder) {
    // As in the preview, a true result means this function will run again from the top with copied
    // arguments.
    if (jobs::wait_for_queued_input(docs, template_tab, [=](vorn_office::OfficeHost& host) {
            write_merge_output(as_docs(host), template_tab, data, format, folder);
        }))
        return;
    const vorn_office::DocumentTab* tab = vorn_office::find_tab(docs.office(), template_tab);
    if (!tab) return engine_error(docs, "the source document closed");
    // This one string serves as both the file extension and the format name given to the engine's
    // save.
    const std::string extension = format == MergeFormat::Pdf ? "pdf" : "docx";
    // For a tab named "letter.odt", 3 rows and "docx", these are "letter 1.docx" to "letter
    // 3.docx".
    auto outputs =
        merge_output_paths(folder, merge_name_stem(tab->display_name), data.rows.size(), extension);
    // Checked before the snapshot, so a refusal costs neither a work folder nor an engine job. A
    // file that appears after this check is caught by the exclusive create during the run.
    if (auto existing = first_existing(outputs)) {
        vorn_office::show_office_toast(
            docs,
            office_text("doc.merge.exists", {{"name", vorn_office::open::path_display_name(*existing)}}),
            ToastKind::Error);
        return;
    }
    auto snapshot = next_snapshot(docs);
    if (!snapshot) return;
    // Just the snapshot's path is used from here; no tab is opened under the id reserved with it.
    MergeJob job{data.names,           data.rows, std::move(outputs), snapshot->second,
                 docs.office().worker, extension};
    std::string url = vorn_ipc::file_url(job.snapshot);  // before the continuation takes the job
    vorn_office::spawn_tab_job(
        docs, template_tab, jobs::save_odt_job(std::move(url)),
        [job = std::move(job), folder](vorn_office::OfficeHost& host, vorn::Status saved) {
            auto& docs = as_docs(host);
            if (!saved) return engine_error(docs, saved.error().message);
            run_mail_merge(docs, job, folder);
        });
}

}  // namespace vorn_doc::merge::run
