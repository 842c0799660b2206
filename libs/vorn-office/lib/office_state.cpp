/*
 * Builds the state of one window, finds its tabs by id and reduces a tab's flags to the key of one
 * status label. The state starts with a worker, a work folder and an engine pool; the window and
 * toaster are attached later by a separate binding step. Other code refers to tabs by id and looks
 * them up at each use, since a tab may have closed in between. The label is worked out afresh on
 * each call from the open mode, the saving flag, the file session and the view's input counters,
 * and nothing is cached.
 */
#include "vorn-office/lib/office_state.hpp"

#include <algorithm>

namespace vorn_office {

using vorn_files::session::SessionStatus;

ViewHandle make_view_handle(vorn_lok::view::LokView* view) { return ViewHandle(view, LaterDelete{}); }

OfficeState setup_office_for_app(std::shared_ptr<vorn_lok::client::WorkerLock> worker,
                                 std::filesystem::path work_folder) {
    OfficeState state;
    state.worker = std::move(worker);
    state.work_folder = std::move(work_folder);
    // Each call makes its own pool, so two windows never share an engine queue.
    state.engine_pool = std::make_shared<vorn_qt::SerialPool>("office-engine");
    return state;
}

void bind_window(OfficeState& state, vorn_widgets::feedback::Toaster* toaster, QWidget* window) {
    state.toaster = toaster;
    state.window = window;
    // Set here and not cleared when the window goes. The two QPointers turn null by themselves,
    // and the flag then shows that there once was a window.
    state.window_bound = true;
}

DocumentTab* find_tab(OfficeState& state, std::uint64_t id) {
    auto it = std::ranges::find(state.tabs, id, &DocumentTab::id);
    // The pointer leads into the `tabs` vector: adding or erasing a tab can leave it dangling, so
    // look the tab up again after such a change.
    return it == state.tabs.end() ? nullptr : &*it;
}

const DocumentTab* find_tab(const OfficeState& state, std::uint64_t id) {
    // The cast only reuses the lookup above, which changes nothing, and the result is const again.
    return find_tab(const_cast<OfficeState&>(state), id);
}

DocumentTab* active_tab(OfficeState& state) {
    return state.active_tab ? find_tab(state, *state.active_tab) : nullptr;
}

std::string_view tab_state_label(const DocumentTab& tab) {
    switch (tab.open_mode) {
        case OpenMode::Macros:
            return "office.state.risk";
        case OpenMode::Signed:
            return "office.state.signed";
        case OpenMode::Repaired:
            return "office.state.repaired";
        case OpenMode::Plain:
            break;
    }
    // Asked before the session, whose status can still be Saved while a save is under way.
    if (tab.saving) return "office.state.saving";
    switch (tab.session.status()) {
        case SessionStatus::Saving:
            return "office.state.saving";
        case SessionStatus::ExternalModified:
            return "office.state.external";
        case SessionStatus::SaveFailed:
            return "office.state.failed";
        // Shown as such, edited or not: no save can reach the file.
        case SessionStatus::ReadOnly:
            return "office.state.read_only";
        case SessionStatus::Saved: {
            if (tab.engine_modified) return "office.state.dirty";
            // An edit the engine has not seen yet already makes the document edited.
            bool edit_queued = tab.view && tab.view->inputs_applied < tab.view->last_editing_input;
            // With the last edit numbered 3 and 2 inputs applied the tab is dirty; once 3 are
            // applied it is saved. A tab without a view has no queue and counts as saved.
            return edit_queued ? "office.state.dirty" : "office.state.saved";
        }
        default:
            // Dirty has no case of its own and ends here.
            return "office.state.dirty";
    }
}

QString office_text(std::string_view key, vorn_widgets::i18n::Args args) {
    return vorn_widgets::i18n::tr(key, args);
}

}  // namespace vorn_office
