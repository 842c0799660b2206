/*
 * Drives recovery points from a timer on the UI thread to the engine's worker and back. Each tick
 * first settles what is pending (the engine check, notices, a failed index write, the last run's
 * entries) and then starts a point for each due tab. A started point marks its slot busy, waits
 * for a pause in the input, has the engine save a temporary copy that is stored in the slot's
 * points folder, and reports back on completion. The slot's `busy` flag and `last_point_revision`
 * tie the ticks together: they decide whether the next one takes the tab again.
 */
#include "vorn-office/recovery/points.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>
#include <system_error>

#include "vorn-files/key.hpp"
#include "vorn-files/recovery.hpp"
#include "vorn-files/save.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/view/off.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/lok/engine_stopped.hpp"
#include "vorn-office/recovery/index.hpp"
#include "vorn-office/recovery/reopen.hpp"
#include "vorn-office/recovery/tab_slots.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/storage.hpp"

namespace vorn_office::recover {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;
using vorn_lok::client::DocHandle;
using vorn_lok::client::EngineClient;

namespace {
constexpr std::string_view kPointsTarget = "vorn_office::recover";
// The pause in the input a point waits for, and the longest it waits.
constexpr std::chrono::milliseconds kPointPause{1500};
constexpr std::chrono::milliseconds kPointWaitMost{10000};

// A point's outcome, with the number of the last input of the tab's view that the engine had run when it
// wrote the point.
struct PointTaken {
    vorn::Status status;
    std::uint64_t through = 0;
};

// Store, slot and tab are looked up afresh by id, because the tab may have been closed while the
// point was being written. A result without a slot is dropped.
void point_done(OfficeHost& host, std::uint64_t tab_id, std::uint64_t revision, const PointTaken& point) {
    const vorn::Status& taken = point.status;
    auto& store = host.office().recovery;
    if (!store) return;
    auto found = store->open_tabs.find(tab_id);
    if (found == store->open_tabs.end()) return;
    RecoverySlot& slot = found->second;
    slot.busy = false;
    if (taken) {
        // The revision noted when the point was started, not the view's present one. If the point
        // was started at 7 and the view is at 8 by now, the two differ and the tab is due again.
        slot.last_point_revision = revision;
        slot.last_failure.reset();
        if (DocumentTab* tab = find_tab(host.office(), tab_id)) {
            // The stored point covers the inputs up to `through`; only later ones still have to be
            // kept for a rerun.
            tab->view->forget_sent_through(point.through);
            tab->replay_base.reset();
        }
        store->last_point_time = std::chrono::system_clock::now();
        if (store->last_index_failure) save_recovery_index(host);
        note_point_file(host, tab_id);
        return;
    }
    const vorn::Error& error = taken.error();
    log::error(kPointsTarget, "recovery: tab {} point failed ({})", tab_id, vorn::kind_name(error.kind));
    // The byte cap refuses a point as invalid input: this revision is given up, the next change tries again.
    if (error.kind == vorn::ErrorKind::InvalidInput) slot.last_point_revision = revision;
    // The log gets each failure, the user only a new text. A success clears `last_failure`, so the
    // same text can be shown again afterwards.
    if (slot.last_failure == error.message) return;
    slot.last_failure = error.message;
    show_office_toast(host, office_text("office.recovery.failed", {{"error", error.message}}),
                      ToastKind::Warning);
}

// Needs an open tab that has a slot, as `due_tabs` has just found it: `at` throws without the
// slot, and `tab` is used unchecked.
void start_point(OfficeHost& host, std::uint64_t tab_id, std::uint64_t revision) {
    OfficeState& state = host.office();
    RecoverySlot& slot = state.recovery->open_tabs.at(tab_id);
    const DocumentTab* tab = find_tab(state, tab_id);
    // Set before the wait for a pause, not when the job starts, so a tick in between cannot start
    // a second point that writes to the same temporary file.
    slot.busy = true;
    PointJob job{
        .temp_file = tab->work_folder / fmt::format("recovery.{}", slot.entry.format),
        .format = slot.entry.format,
        .points_folder = recovery_dir(*state.recovery, slot.entry.slot),
        .sealed = slot.entry.sealed,
        .app = host.app_kind(),
        .handle = {},
        .tab_id = tab_id,
        .revision = revision,
    };
    // A point holds the engine while it writes the document, a few hundred milliseconds for a long one, and
    // keys typed meanwhile wait: it waits for a pause in the typing first, a tick at the longest. An engine
    // that stops meanwhile loses nothing of it, since the inputs after the last point are kept and run again.
    vorn_lok::view::off::when_input_paused(
        &host, kPointPause, kPointWaitMost, [&host, tab_id, revision, job] {
            // Up to ten seconds may have passed since the tick, so the tab is looked up again
            // instead of capturing the pointer.
            const DocumentTab* now = find_tab(host.office(), tab_id);
            if (!now) return;
            spawn_tab_job(
                host, tab_id,
                [job, ran = now->view->inputs_ran()](EngineClient& client, const DocHandle& handle) mutable {
                    job.handle = handle;
                    // The worker lock is held: the point holds exactly the inputs the engine has run by now.
                    PointTaken taken{.status = {}, .through = ran->load()};
                    taken.status = take_recovery_point(client, job);
                    return taken;
                },
                [tab_id, revision](OfficeHost& h, PointTaken taken) {
                    point_done(h, tab_id, revision, taken);
                });
        });
}
}  // namespace

// A tab with a running save or with inputs not yet applied, say 5 of 7, is left for a later tick.
// A slot that has had no point yet has no `last_point_revision`, which equals no revision, so its
// tab counts as moved.
std::vector<std::pair<std::uint64_t, std::uint64_t>> due_tabs(const OfficeState& state) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> due;
    if (!state.recovery) return due;
    for (const DocumentTab& tab : state.tabs) {
        if (!tab.view || close::looks_saved(tab) || tab.saving) continue;
        if (tab.view->inputs_applied < tab.view->inputs_queued) continue;
        auto slot = state.recovery->open_tabs.find(tab.id);
        if (slot == state.recovery->open_tabs.end() || slot->second.busy) continue;
        if (slot->second.last_point_revision == tab.view->revision) continue;
        due.emplace_back(tab.id, tab.view->revision);
    }
    return due;
}

// The engine check comes first because its result decides whether the tick goes on. With a stopped
// engine only the notice is still shown; index, reopening and points wait.
void recover_due_tabs(OfficeHost& host) {
    OfficeState& state = host.office();
    if (!state.engine_stopped) lok::check_engine_stopped(host);
    if (auto notice = std::exchange(state.recovery_off_notice, std::nullopt))
        show_office_toast(host, office_text("office.recovery.off", {{"error", *notice}}), ToastKind::Error);
    if (state.engine_stopped) return;
    if (state.recovery && state.recovery->last_index_failure) save_recovery_index(host);
    if (state.window && state.recovery && !state.recovery->last_run.empty()) {
        std::vector<ReopenEntry> entries;
        // The exchange empties `last_run` before the reopening starts, so the entries are handed
        // over once and not again at the next tick.
        for (Kept& kept : std::exchange(state.recovery->last_run, {})) {
            // Copied first, since `kept` is moved away in the same initializer list, whose
            // elements are evaluated from left to right.
            std::string name = kept.name;
            entries.push_back({std::move(kept), std::move(name)});
        }
        reopen(host, std::move(entries), false, {});
    }
    for (auto [tab_id, revision] : due_tabs(state)) start_point(host, tab_id, revision);
}

vorn::Status take_recovery_point(EngineClient& client, const PointJob& job) {
    if (auto saved = job.handle.save_as(client, vorn_ipc::file_url(job.temp_file), job.format); !saved)
        return saved;
    auto content = vorn_files::save::read_file_bytes(job.temp_file);
    if (!content) return vorn::fail(content.error());
    std::error_code ec;
    // `remove` returns false without an error when there was no file, hence the ENOENT. Removing
    // the copy before limits and key are read means a failure there does not leave it in the work
    // folder.
    if (!fs::remove(job.temp_file, ec) || ec)
        return vorn::fail_errno(ec ? ec.value() : ENOENT, job.temp_file.string());
    auto limits = vorn_platform::storage::read_recovery_limits(job.app);
    if (!limits) return vorn::fail(limits.error());
    // Stays empty for an unsealed entry, so the folder is opened without a key.
    std::optional<vorn_files::key::KeyBytes> key;
    if (job.sealed) key = vorn_files::key::recovery_key().key;
    auto folder = vorn_files::recovery::recovery_folder(job.points_folder, *limits, key);
    auto written = vorn_files::recovery::write_recovery_point(folder, *content, std::nullopt,
                                                              std::chrono::system_clock::now());
    if (!written) return vorn::fail(written.error());
    return {};
}

std::string time_text(PointTime time) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return fmt::format("{:%Y-%m-%d %H:%M}", local);
}

// The host is the QObject parent and deletes the timer with itself, which is why
// `start_recovery_timer` can return a bare pointer that nobody has to free.
RecoveryTimer::RecoveryTimer(OfficeHost& host) : QObject(&host), host_(&host) {
    connect(&timer_, &QTimer::timeout, this, &RecoveryTimer::fire);
    timer_.start(2000);
}

void RecoveryTimer::fire() {
    // Replaces the short first interval of 2000 ms; on later ticks it sets the same value again.
    timer_.setInterval(10000);
    if (host_) recover_due_tabs(*host_);
}

RecoveryTimer* start_recovery_timer(OfficeHost& host) { return new RecoveryTimer(host); }

}  // namespace vorn_office::recover
