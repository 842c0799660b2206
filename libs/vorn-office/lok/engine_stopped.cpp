#include "vorn-office/lok/engine_stopped.hpp"

#include <algorithm>
#include <deque>
#include <utility>
#include <variant>

#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lok/author.hpp"
#include "vorn-office/lok/engine_start.hpp"
#include "vorn-office/open/cancel.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/recovery/reopen.hpp"
#include "vorn-office/recovery/replay.hpp"
#include "vorn-office/recovery/tab_slots.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/tasks.hpp"

namespace vorn_office::lok {

namespace log = vorn_platform::logging;
using vorn_lok::client::EngineClient;

namespace {

constexpr std::string_view kTarget = "vorn_office::stopped";

// Runs `job` on the window's engine pool under the worker lock, then `finish` in the window; when the window
// is gone by then only `gone_line` is logged.
template <class Job, class Finish>
void window_task(OfficeHost& host, Job job, Finish finish, std::string_view gone_line) {
    using R = std::invoke_result_t<Job&, std::unique_ptr<EngineClient>&>;
    auto lock = host.office().worker;
    QPointer<OfficeHost> weak(&host);
    auto gone = [line = std::string(gone_line)] { log::info(kTarget, "{}", line); };
    vorn_qt::spawn(detail::engine_pool(host),
                   [lock, job = std::move(job)]() mutable -> R { return lock->with(job); })
        .then(
            qApp,
            [weak, gone, finish = std::move(finish)](auto*, R result) mutable {
                if (detail::reentry_refused(weak)) return gone();
                finish(*weak, std::move(result));
            },
            gone);
}

void record_stop(OfficeHost& host, std::string reason) {
    OfficeState& state = host.office();
    state.engine_stopped = std::move(reason);
    state.restart_asked = false;
    host.office_changed();
}

// The prompts that name a tab lose their tab at the restart; the locked-document prompt names a file.
void drop_tab_prompts(OfficeState& state) {
    if (std::holds_alternative<dialogs::Unsaved>(state.dialog) ||
        std::holds_alternative<dialogs::Conflict>(state.dialog))
        state.dialog = std::monostate{};
}

// The tab's recovery record, out of the store's open tabs; none without a store or a slot.
std::optional<recover::Kept> take_slot(OfficeState& state, std::uint64_t tab_id) {
    if (!state.recovery) return std::nullopt;
    auto slot = state.recovery->open_tabs.extract(tab_id);
    if (slot.empty()) return std::nullopt;
    return std::move(slot.mapped().entry);
}

// An unsaved tab whose kept input starts at a file that still holds the state it started from opens again
// from that file, and the input follows it; false when it has no such file.
bool reopen_from_replay_base(OfficeHost& host, const TabSnapshot& snapshot, std::vector<std::string>& lost) {
    OfficeState& state = host.office();
    const DocumentTab& tab = *find_tab(state, snapshot.tab_id);
    auto base = recover::usable_replay_base(tab);
    if (!base) return false;
    const std::uint64_t next = state.tab_counter;
    recover::keep_input_for_replay(state, tab, next);
    if (tab.session.path() == base) {
        close::remove_tab(host, snapshot.tab_id);
        open::open_path(host, *base, "");
    } else {
        // A work copy goes with its tab's folder: the open copies it first. A recovered copy of a file
        // keeps that file.
        open::open_copy_of(host, *base, recover::kept_file(tab));
        close::remove_tab(host, snapshot.tab_id);
    }
    // The open refused at once (and said why): the input has no tab to go to.
    if (std::ranges::none_of(state.pending_opens, [&](const PendingOpen& p) { return p.tab_id == next; })) {
        state.replays.erase(next);
        lost.push_back(snapshot.display_name);
    }
    return true;
}

void finish_restart(OfficeHost& host, vorn::Status restarted) {
    OfficeState& state = host.office();
    if (!restarted) {
        log::error(kTarget, "{}: the engine does not restart: {}", host.app_id(), restarted.error().message);
        record_stop(host, restarted.error().message);
        return;
    }
    state.engine_stopped.reset();
    std::vector<recover::ReopenEntry> entries;
    std::vector<std::deque<vorn_lok::view::SentInput>>
        typed;  // what each entry's tab was sent since its point
    std::vector<std::string> lost;
    for (const TabSnapshot& tab : tab_snapshots(state)) {
        // The ended worker's locks stay beside the files; the new engine takes its own where it opens one.
        if (tab.path) open::drop_own_lock(host, *tab.path);
        if (tab.unsaved) {
            if (reopen_from_replay_base(host, tab, lost)) continue;
            // Taken out of the records first, so the close leaves the tab's points on disk for the reopen.
            if (auto kept = take_slot(state, tab.tab_id)) {
                typed.push_back(find_tab(state, tab.tab_id)->view->sent);
                entries.push_back({std::move(*kept), tab.display_name});
            } else {
                lost.push_back(tab.display_name);
            }
            close::remove_tab(host, tab.tab_id);
            continue;
        }
        close::remove_tab(host, tab.tab_id);
        if (tab.path) open::open_path(host, *tab.path, "");
    }
    // The reopen gives its entries consecutive tab ids from the counter on.
    if (state.recovery)
        for (std::size_t i = 0; i < typed.size(); ++i)
            if (!typed[i].empty()) state.replays[state.tab_counter + i] = std::move(typed[i]);
    drop_tab_prompts(state);
    host.office_changed();
    recover::reopen(host, std::move(entries), true, std::move(lost));
    open::resume_quit_after_opens(host);
}

}  // namespace

std::vector<TabSnapshot> tab_snapshots(const OfficeState& state) {
    std::vector<TabSnapshot> snapshots;
    for (const DocumentTab& tab : state.tabs)
        snapshots.push_back({tab.display_name, tab.session.path(), tab.id, !close::looks_saved(tab)});
    return snapshots;
}

vorn::Status restart_engine(std::unique_ptr<EngineClient>& client, vorn::AppKind app) {
    auto author = carried_author(*client);
    if (!author) return vorn::fail(std::move(author.error()));
    auto fresh = spawn_app_engine(app);
    if (!fresh) return vorn::fail(std::move(fresh.error()));
    // A new worker that fails from here on is shut down again as `fresh` goes.
    if (auto checked = (*fresh)->handshake(); !checked) return checked;
    if (auto named = (*fresh)->set_author(std::move(*author)); !named) return named;
    // The ended client goes now: its shutdown meets the ended process and only logs.
    client = std::move(*fresh);
    return {};
}

void check_engine_stopped(OfficeHost& host, std::function<void(OfficeHost&)> still_running) {
    if (host.office().engine_stopped) return;
    // A host without an engine (a window set up before its engine started) has nothing that can end.
    if (!host.office().worker) {
        if (still_running) still_running(host);
        return;
    }
    window_task(
        host, [](std::unique_ptr<EngineClient>& client) { return client->exit_text(); },
        [still_running = std::move(still_running)](OfficeHost& host, std::optional<std::string> ended) {
            // Another check may have recorded the stop first; its reason stays.
            if (host.office().engine_stopped) return;
            if (!ended) {
                if (still_running) still_running(host);
                return;
            }
            log::error(kTarget, "{}: the engine ended ({})", host.app_id(), *ended);
            record_stop(host, std::move(*ended));
            // The window stopped the worker itself: no one needs to be asked.
            if (std::exchange(host.office().restart_when_stopped, false)) reopen_after_engine_stop(host);
        },
        "office: the engine ended after its window");
}

void reopen_after_engine_stop(OfficeHost& host) {
    OfficeState& state = host.office();
    if (!state.engine_stopped) return;
    state.restart_asked = true;
    host.office_changed();
    window_task(
        host,
        [app = host.app_kind()](std::unique_ptr<EngineClient>& client) {
            return restart_engine(client, app);
        },
        finish_restart, "office: the engine restarted after its window");
}

}  // namespace vorn_office::lok
