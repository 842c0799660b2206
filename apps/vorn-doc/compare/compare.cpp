/*
 * Compares a tab with a file through a chain of callbacks: the panel gives a path, queued input is
 * applied, the tab is saved as a snapshot, the snapshot opens in a new tab, and the comparison
 * runs there. A cancelled panel, a failed folder or a failed save ends the chain. Callbacks carry
 * ids, the title and paths by value rather than a tab pointer, which might not outlive the wait.
 */
#include "vorn-doc/compare/compare.hpp"

#include <utility>

#include "vorn-doc/jobs/engine_jobs.hpp"
#include "vorn-doc/jobs/queued_input.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-office/callbacks/window_callbacks.hpp"
#include "vorn-office/close/file_panel.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_doc::compare {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;
using vorn_office::office_text;
using vorn_office::ToastKind;

namespace {

constexpr std::string_view kTarget = "vorn_doc::compare";

}  // namespace

void compare_with(docs::Docs& docs) {
    const vorn_office::DocumentTab* tab = vorn_office::active_tab(docs.office());
    if (!tab) {
        vorn_office::show_office_toast(docs, office_text("command.blocked.no_document"), ToastKind::Warning);
        return;
    }
    // Fixed before the panel opens, so switching tabs while it is up does not change which
    // document is compared.
    const std::uint64_t tab_id = tab->id;
    vorn_office::close::ask_for_path(
        docs, false, [tab_id](vorn_office::OfficeHost& host, vorn_office::close::PathAnswer answer) {
            auto& docs = static_cast<docs::Docs&>(host);
            // The answer is a path, a cancellation or an error text; the last std::get relies on
            // the first two having been ruled out.
            if (auto* path = std::get_if<fs::path>(&answer)) return compare_documents(docs, tab_id, *path);
            if (std::holds_alternative<vorn_office::close::PanelCancelled>(answer)) {
                log::info("vorn_office::close", "office: the file panel was cancelled");
                return;
            }
            vorn_office::show_panel_error_toast(docs, std::get<std::string>(answer));
        });
}

void compare_documents(docs::Docs& docs, std::uint64_t tab_id, const fs::path& other) {
    const vorn_office::DocumentTab* tab = vorn_office::find_tab(docs.office(), tab_id);
    if (!tab) return;
    // True means the call was put off: this function runs again from the top later and looks the
    // tab up afresh. Saving now would leave input still in the queue out of the snapshot.
    if (jobs::wait_for_queued_input(docs, tab_id, [tab_id, other](vorn_office::OfficeHost& host) {
            compare_documents(static_cast<docs::Docs&>(host), tab_id, other);
        }))
        return;
    const std::string title = tab->display_name;
    vorn_office::OfficeState& state = docs.office();
    // Reserved before the save because the scratch folder is made for this id. With the counter at
    // 5, the new tab is 5 and the counter moves to 6; a later failure leaves 5 unused.
    const std::uint64_t new_tab = state.tab_counter++;
    auto folder = vorn_office::open::scratch_path(state.work_folder, new_tab);
    if (!folder) return vorn_office::open::show_open_error(docs, title, folder.error());
    const fs::path snapshot = *folder / "compared.odt";
    vorn_office::spawn_tab_job(
        docs, tab_id, jobs::save_odt_job(vorn_ipc::file_url(snapshot)),
        [tab_id, new_tab, title, snapshot, other](vorn_office::OfficeHost& host, vorn::Status saved) {
            auto& docs = static_cast<docs::Docs&>(host);
            // The new tab has not been opened yet, so a failed save leaves only the error message.
            if (!saved) return vorn_office::open::show_open_error(docs, title, saved.error());
            compare_tabs(docs, tab_id, new_tab, title, snapshot, other);
        });
}

void compare_tabs(docs::Docs& docs, std::uint64_t source_tab, std::uint64_t new_tab, const std::string& title,
                  const fs::path& snapshot, const fs::path& other) {
    log::info(kTarget, "doc: comparing tab {} with {}", source_tab,
              vorn_office::open::path_display_name(other));
    vorn_office::open::start_open(docs, new_tab, vorn_office::open::CopyRequest{snapshot});
    // The comparison works inside the new tab, so it has to wait until the snapshot has loaded
    // there.
    jobs::when_tab_ready(docs, new_tab, [new_tab, title, other](vorn_office::OfficeHost& host) {
        auto& docs = static_cast<docs::Docs&>(host);
        // The title is the source document's, so the new tab does not go by the snapshot's file
        // name.
        vorn_office::callbacks::comparison_result(docs, {title, vorn_ipc::file_url(other), new_tab},
                                                  docs.side_pane);
    });
}

}  // namespace vorn_doc::compare
