/*
 * Gives up loads that are still running without making the user wait for the engine. cancel_open
 * moves the tab's id from pending_opens to cancelled_opens, where it stays until
 * end_cancelled_open sees the load come back. A timer checks the same list: an id still there
 * after the wait means the load has not answered, and its worker is killed. A quit waits on both
 * lists and on any engine stop or restart under way.
 */
#include "vorn-office/open/cancel.hpp"

#include <signal.h>
#include <QTimer>

#include <algorithm>

#include "vorn-files/session/registry.hpp"
#include "vorn-office/lok/engine_stopped.hpp"
#include "vorn-office/quit/quit_step.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::open {

namespace log = vorn_platform::logging;

namespace {
constexpr std::string_view kCancelTarget = "vorn_office::open";

bool load_given_up(const OfficeState& state, std::uint64_t tab_id) {
    return std::ranges::find(state.cancelled_opens, tab_id) != state.cancelled_opens.end();
}

// The given-up load still holds the engine: its worker is stopped, and the restart follows the stop.
void stop_unanswering_load(OfficeHost& host, std::uint64_t tab_id, const PendingOpen& open) {
    OfficeState& state = host.office();
    // An id no longer listed has come back in time, and a recorded stop leaves no running engine
    // to kill.
    if (!load_given_up(state, tab_id) || state.engine_stopped) return;
    const pid_t worker = open.load->worker;
    if (worker <= 0) return;  // still waiting for the engine: it gives itself up when its turn comes
    log::warn(kCancelTarget, "{}: the engine does not answer the load of {}; it restarts", host.app_id(),
              open.display_name);
    // The flag is set only when the signal was sent; while it stands, resume_quit_after_opens
    // holds the quit back.
    if (::kill(worker, SIGKILL) == 0)
        state.restart_when_stopped = true;
    else
        log::error(kCancelTarget, "{}: the engine did not stop: {}", host.app_id(),
                   vorn::Error::from_errno(errno).message);
}
}  // namespace

bool cancel_open(OfficeHost& host, std::uint64_t tab_id) {
    OfficeState& state = host.office();
    auto it = std::ranges::find(state.pending_opens, tab_id, &PendingOpen::tab_id);
    if (it == state.pending_opens.end()) return false;
    // Moved out before the erase destroys the entry, since the steps below and the timer still
    // need its load and name.
    PendingOpen open = std::move(*it);
    state.pending_opens.erase(it);
    open.load->given_up = true;
    state.cancelled_opens.push_back(tab_id);
    // Only a placeholder in front gives way to the tab shown before it; if another tab is active,
    // it stays.
    if (state.active_tab == tab_id) state.active_tab = open.shown_before;
    log::info(kCancelTarget, "{}: the open of {} is given up", host.app_id(), open.display_name);
    host.office_changed();
    QPointer<OfficeHost> weak(&host);
    QTimer::singleShot(kLoadAnswerWait, &host, [weak, tab_id, open = std::move(open)] {
        if (weak) stop_unanswering_load(*weak, tab_id, open);
    });
    return true;
}

bool end_cancelled_open(OfficeHost& host, std::uint64_t tab_id, const OpenRequest& request,
                        const vorn::Result<LoadResult>& loaded) {
    OfficeState& state = host.office();
    if (!load_given_up(state, tab_id)) return false;
    // Has to come before the resume at the end, which does nothing while an id is still listed.
    std::erase(state.cancelled_opens, tab_id);
    if (auto* file = std::get_if<FileRequest>(&request)) {
        vorn_files::session::registry::registry_remove(state.sessions, file->registry_id);
        // A worker stopped during the load leaves the file's lock behind.
        if (!loaded) drop_own_lock(host, file->path);
    }
    if (loaded) {
        close_loaded(host, loaded->handle);
    } else {
        log::info(kCancelTarget, "{}: the given-up open of tab {} ended: {}", host.app_id(), tab_id,
                  loaded.error().message);
        // A stopped worker shows itself here first.
        lok::check_engine_stopped(host);
    }
    resume_quit_after_opens(host);
    return true;
}

bool give_up_opens_for_quit(OfficeHost& host) {
    OfficeState& state = host.office();
    if (state.pending_opens.empty()) return false;
    // Set before the loop so that loads ending later find the quit waiting. Each cancel_open
    // erases the front entry, which is what ends the loop.
    state.quit_after_opens = true;
    while (!state.pending_opens.empty()) cancel_open(host, state.pending_opens.front().tab_id);
    return true;
}

void resume_quit_after_opens(OfficeHost& host) {
    OfficeState& state = host.office();
    if (!state.quit_after_opens || !state.pending_opens.empty() || !state.cancelled_opens.empty() ||
        state.engine_stopped || state.restart_when_stopped)
        return;
    // Cleared first, so that a later call does not queue the same quit step again.
    state.quit_after_opens = false;
    quit::defer_quit_step(host);
}

}  // namespace vorn_office::open
