/*
 * Carries out the answer a user gives after a save found its file changed on disk. Reload, copy
 * and keep run through one helper that empties the dialog slot, takes the step and then lets the
 * queue go on; cancel goes straight to the queue. Copy and keep pass the close scope on to the
 * save they start, while cancel and reload end a running close.
 */
#include "vorn-office/save/conflict.hpp"

#include <utility>

#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/dialogs/dialog_queue.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/save/save_as.hpp"
#include "vorn-office/save/save_flow.hpp"

namespace vorn_office::save {

namespace {

// The answers that act take the dialog out first; the next queued dialog shows once the slot stays empty.
template <class Step>
void answer(OfficeHost& host, Step step) {
    host.office().dialog = std::monostate{};
    step();
    // A step may put up a dialog of its own; the slot is then taken and the queue has to wait.
    if (std::holds_alternative<std::monostate>(host.office().dialog)) dialogs::next_dialog(host);
}

}  // namespace

void answer_conflict_cancel(OfficeHost& host, CloseScope scope) {
    if (scope != CloseScope::None) close::quit_stopped();
    dialogs::next_dialog(host);
}

void answer_conflict_reload(OfficeHost& host, std::uint64_t tab_id, CloseScope scope) {
    answer(host, [&] {
        if (scope != CloseScope::None) close::quit_stopped();
        reload_from_disk(host, tab_id);
    });
}

void answer_conflict_copy(OfficeHost& host, std::uint64_t tab_id, CloseScope scope) {
    answer(host, [&] { ask_save_location(host, tab_id, scope); });
}

void answer_conflict_keep(OfficeHost& host, std::uint64_t tab_id, CloseScope scope) {
    answer(host, [&] { keep_mine_save(host, tab_id, scope); });
}

void reload_from_disk(OfficeHost& host, std::uint64_t tab_id) {
    const DocumentTab* tab = find_tab(host.office(), tab_id);
    if (!tab || !tab->session.path()) return;
    // A copy, because closing the tab takes away the session that holds the path.
    const std::filesystem::path path = *tab->session.path();
    close::close_tab_now(host, tab_id);
    open::open_path(host, path, "");
}

}  // namespace vorn_office::save
