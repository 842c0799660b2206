/*
 * Closing a tab is a chain of steps between the UI thread and the engine's worker. A request waits
 * until queued input is applied, asks the user if the tab looks unsaved, and otherwise has the
 * engine's undo history read; the reply decides between closing and asking. The tab leaves the
 * office state first, and the engine closes the document afterwards. When a whole window or the
 * application is closing, the chain then takes the next tab, one at a time. Steps that run later
 * find their tab again by id, since it may have gone meanwhile.
 */
#include "vorn-office/close/close_flow.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <system_error>

#include "vorn-base/contract.hpp"
#include "vorn-files/session/registry.hpp"
#include "vorn-office/dialogs/dialog_queue.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/open/cancel.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/recovery/tab_slots.hpp"
#include "vorn-office/save/save_flow.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::close {

namespace log = vorn_platform::logging;
using vorn_files::session::SessionStatus;

constexpr std::string_view kTarget = "vorn_office::close";

namespace {

// One handler for the whole process, created at first use; while none is set it is empty and
// quit_stopped does nothing.
std::function<void()>& quit_stopped_handler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

std::string_view scope_name(CloseScope scope) {
    switch (scope) {
        case CloseScope::Tab:
            return "Tab";
        case CloseScope::Window:
            return "Window";
        case CloseScope::Quit:
            return "Quit";
        case CloseScope::None:
            break;
    }
    return "none";
}

void set_quit_stopped_handler(std::function<void()> handler) { quit_stopped_handler() = std::move(handler); }

void quit_stopped() {
    if (auto& handler = quit_stopped_handler()) handler();
}

bool looks_saved(const DocumentTab& tab) {
    if (!tab.view) vorn::contract_stop("a DocumentTab has no LokView");
    // A read-only tab holds what its file holds until the engine reports an edit.
    const auto status = tab.session.status();
    // Only editing inputs count: with the last edit at 5 and 7 inputs queued, the tab looks saved
    // once 5 are applied. At 4 it does not, even if the session says Saved, because an edit is
    // still on its way.
    return !tab.engine_modified && (status == SessionStatus::Saved || status == SessionStatus::ReadOnly) &&
           tab.view->inputs_applied >= tab.view->last_editing_input;
}

namespace {

// Whether the tab may close without the question once the engine's undo history is the saved one. The
// engine clears its modified flag while it saves, but that state reaches the window after the save's reply:
// for a session the window has just saved, the flag is left to the undo history.
bool saved_as_far_as_the_window_knows(const DocumentTab& tab) {
    // The second test differs only for a Saved session whose modified flag is still set; a
    // read-only tab with that flag still gets the question.
    if (looks_saved(tab)) return true;
    return tab.session.status() == SessionStatus::Saved &&
           tab.view->inputs_applied >= tab.view->last_editing_input;
}

}  // namespace

void request_close_tab(OfficeHost& host, std::uint64_t tab_id, CloseScope scope) {
    log::info(kTarget, "office: closing tab {} asked, then {}", tab_id, scope_name(scope));
    OfficeState& state = host.office();
    const DocumentTab* tab = find_tab(state, tab_id);
    // The placeholder of an open still loading: the open is given up.
    if (!tab) {
        open::cancel_open(host, tab_id);
        return;
    }
    if (!tab->view) vorn::contract_stop("a DocumentTab has no LokView");
    if (tab->view->inputs_applied < tab->view->inputs_queued) {
        log::info("vorn_office", "{}: tab {} waits for queued input", host.app_id(), tab_id);
        // The request is run again from the start, so every check is repeated on the newer state.
        // remove_tab drops the entry if the tab closes first.
        state.input_waits.push_back(
            {tab_id, [tab_id, scope](OfficeHost& h) { request_close_tab(h, tab_id, scope); }});
        return;
    }
    // This comes before the job because a tab known to be unsaved needs no answer from the engine.
    if (!saved_as_far_as_the_window_knows(*tab)) {
        show_unsaved_dialog(host, tab_id, scope);
        return;
    }
    // The tab's own state says saved; the engine's undo history tells whether the content is what was saved.
    const std::uint64_t changes_at_start = tab->view->edits_applied;
    spawn_tab_job(
        host, tab_id,
        [](vorn_lok::client::EngineClient& client, const vorn_lok::client::DocHandle& handle) {
            return save::read_undo_history(client, handle);
        },
        [tab_id, scope, changes_at_start](OfficeHost& host, vorn::Result<std::string> undo) {
            const DocumentTab* tab = find_tab(host.office(), tab_id);
            if (!tab) return;
            // An edit applied while the job ran may be missing from the history it read. With 12
            // edits at the start and 13 now, the reply is dropped and the request starts over.
            if (tab->view->edits_applied != changes_at_start) {
                request_close_tab(host, tab_id, scope);
                return;
            }
            // Without the history nothing proves that the content was saved, so the user decides.
            if (!undo) {
                log::error(kTarget, "office: the undo history of tab {} is unreadable: {}", tab_id,
                           undo.error().message);
                show_unsaved_dialog(host, tab_id, scope);
                return;
            }
            // The state is checked again because an edit may have been queued since and not
            // applied yet, which the edit count above does not show.
            if (*undo == tab->undo_history && saved_as_far_as_the_window_knows(*tab)) {
                close_tab_now(host, tab_id);
                // The tab has to be gone before this call, which takes the first tab left in the
                // list.
                continue_close(host, scope);
                return;
            }
            show_unsaved_dialog(host, tab_id, scope);
        });
}

void show_unsaved_dialog(OfficeHost& host, std::uint64_t tab_id, CloseScope scope) {
    // The dialog carries the scope so that its answer can go on with the same close.
    dialogs::put_dialog(host, dialogs::Unsaved{tab_id, scope});
    host.office_changed();
}

namespace {

bool slot_empty(OfficeHost& host) { return std::holds_alternative<std::monostate>(host.office().dialog); }

// The closed view's tiles leave its cache now and are released once the window's next turn runs; a window
// that went meanwhile took them with it.
void release_tile_images(OfficeHost& host, vorn_lok::view::LokView& view) {
    QPointer<OfficeHost> weak(&host);
    // The capture empties the view's cache right away and the lambda then owns the images, so it
    // needs neither the view nor the host to release them.
    QTimer::singleShot(0, qApp, [weak, images = view.reset_after_restart()]() mutable {
        if (!with_docs_window(weak, [](OfficeHost&) {}))
            log::info(kTarget, "office: the window went, and its images with it");
        images.clear();
    });
}

}  // namespace

void answer_unsaved_save(OfficeHost& host, std::uint64_t tab_id, CloseScope scope) {
    // The slot is freed first because the save may put up a dialog of its own; a waiting dialog is
    // shown only if the slot is still empty afterwards.
    host.office().dialog = std::monostate{};
    save::save_tab(host, tab_id, scope);
    if (slot_empty(host)) dialogs::next_dialog(host);
}

void answer_unsaved_discard(OfficeHost& host, std::uint64_t tab_id, CloseScope scope) {
    host.office().dialog = std::monostate{};
    close_tab_now(host, tab_id);
    continue_close(host, scope);
    // continue_close may already have asked about the next tab, and that question must not be
    // replaced.
    if (slot_empty(host)) dialogs::next_dialog(host);
}

void answer_unsaved_cancel(OfficeHost& host) {
    // Cancelling does not call continue_close, so the chain ends here and the remaining tabs stay
    // open.
    quit_stopped();
    dialogs::next_dialog(host);
}

void close_tab_now(OfficeHost& host, std::uint64_t tab_id) {
    auto handle = remove_tab(host, tab_id);
    // An id that is no longer in the list, as on a second close, starts no engine job.
    if (!handle) return;
    // The job has its own copy of the handle, since the tab is already gone. A failure is shown as
    // a toast while the window lives and only logged after it.
    spawn_engine_job_or_else(
        host, [handle = *handle](vorn_lok::client::EngineClient& client) { return handle.close(client); },
        [](OfficeHost& host, vorn::Status closed) {
            if (!closed) show_engine_error_toast(host, closed.error().message);
        },
        [](vorn::Status closed) {
            if (!closed)
                log::error(kTarget, "office: closing a document failed after its window: {}",
                           closed.error().message);
        });
}

// Clears what the window side keeps for the tab and returns the document's handle. The document is
// still open in the engine, and closing it is left to the caller.
std::optional<vorn_lok::client::DocHandle> remove_tab(OfficeHost& host, std::uint64_t tab_id) {
    OfficeState& state = host.office();
    auto it =
        std::find_if(state.tabs.begin(), state.tabs.end(), [&](const auto& t) { return t.id == tab_id; });
    if (it == state.tabs.end()) return std::nullopt;
    // Moved out before the erase, because the steps below still need its view, session and folder.
    DocumentTab tab = std::move(*it);
    state.tabs.erase(it);
    if (!tab.view) vorn::contract_stop("a DocumentTab has no LokView");
    host.drop_output_dialog(tab_id);
    release_tile_images(host, *tab.view);
    // A close still waiting for input would otherwise stay queued for a tab that no longer exists.
    std::erase_if(state.input_waits, [&](const TabWait& wait) { return wait.tab_id == tab_id; });
    if (tab.registry_id) vorn_files::session::registry::registry_remove(state.sessions, *tab.registry_id);
    // Closing a background tab leaves the active one alone. With tabs 3, 5 and 8 and 5 active,
    // closing 5 activates 8.
    if (state.active_tab == tab_id) {
        state.active_tab = state.tabs.empty() ? std::nullopt : std::optional(state.tabs.back().id);
    }
    recover::forget_tab(host, tab_id);
    // An ended worker cannot close the document and take its lock away.
    if (state.engine_stopped && tab.session.path()) open::drop_own_lock(host, *tab.session.path());
    std::error_code ec;
    // remove_all reports no error for a missing path, so that case is tested first to get its own
    // warning. Neither failure stops the close.
    if (!std::filesystem::exists(tab.work_folder, ec)) {
        log::warn(kTarget, "office: scratch {} stays: {}", tab.work_folder.string(),
                  vorn::Error::from_errno(ENOENT).message);
    } else if (std::filesystem::remove_all(tab.work_folder, ec); ec) {
        log::warn(kTarget, "office: scratch {} stays: {}", tab.work_folder.string(),
                  vorn::Error::from_errno(ec.value()).message);
    }
    log::info(kTarget, "office: closed {}", tab.display_name);
    vorn_lok::client::DocHandle handle = tab.view->handle();
    // The notification comes after the clean-up, so listeners find no trace of the tab in the
    // state.
    host.office_changed();
    return handle;
}

void continue_close(OfficeHost& host, CloseScope scope) {
    // Tab and None concern a single tab, so the chain stops here for them.
    if (scope != CloseScope::Window && scope != CloseScope::Quit) return;
    OfficeState& state = host.office();
    if (!state.tabs.empty()) {
        // The closed tab has left the list, so the front is the next one; each round through
        // request_close_tab removes one until none is left.
        request_close_tab(host, state.tabs.front().id, scope);
    } else if (scope == CloseScope::Quit) {
        // The application quits from here only if giving up the opens returns false.
        if (!open::give_up_opens_for_quit(host)) QCoreApplication::quit();
    } else if (state.window) {
        state.window->close();
    }
}

}  // namespace vorn_office::close
