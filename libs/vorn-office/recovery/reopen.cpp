/*
 * Turns kept entries back into open tabs in three stages. reopen reserves a tab id per entry, adds
 * the entries to the store's carried list and saves the index before the work starts. A pool task
 * then runs restore_one on each job and returns one outcome per job, in job order. finish_reopen,
 * back with the host, pairs jobs and outcomes by position, starts the opens, puts failed entries
 * back into carried, saves the index again and reports. The after_restart flag decides the key
 * check and the kind of report.
 */
#include "vorn-office/recovery/reopen.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <QPointer>

#include <algorithm>
#include <system_error>

#include "vorn-files/key.hpp"
#include "vorn-files/recovery.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/recovery/index.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/tasks.hpp"

namespace vorn_office::recover {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;
namespace rec = vorn_files::recovery;

namespace {
constexpr std::string_view kReopenTarget = "vorn_office::recover";
// Also a marker: restore_for_reopen fails with exactly this text and lost_cause compares against
// it, so wrapping it on the way would turn the message about the key into the general one.
constexpr std::string_view kNoKey = "the recovery key is not in the key store";

// Why a point did not come back, in the person's language; the detail is in the log.
std::string lost_cause(const std::string& name, const vorn::Error& error) {
    log::warn(kReopenTarget, "recovery: {} does not come back: {}", name, error.message);
    return office_text(error.message == kNoKey ? "office.recovery.why.key" : "office.recovery.why.unreadable")
        .toStdString();
}

struct ReopenJob {
    fs::path slot_folder;
    Kept kept;
    std::string display_name;
    std::uint64_t tab_id = 0;
};

// Marks a slot whose failure is reported now, so later starts keep it without telling it again.
bool reported_before(const fs::path& slot_folder) {
    // Failures after a restart come through here too, so such a slot is already marked at the next
    // start and is then logged but not toasted.
    const fs::path mark = slot_folder / ".discarded";
    std::error_code ec;
    if (fs::exists(mark, ec)) return true;
    if (int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0)
        ::close(fd);
    else
        log::warn(kReopenTarget, "recovery: {} is not marked as reported: {}", slot_folder.string(),
                  vorn::Error::from_errno(errno).message);
    return false;
}

RestoreOutcome restore_one(const ReopenJob& job, const fs::path& work_folder, bool after_restart) {
    auto restored = restore_for_reopen(job.kept, job.slot_folder, work_folder, job.tab_id, after_restart);
    if (!restored) return RestoreFailed{restored.error(), reported_before(job.slot_folder)};
    if (*restored) return std::move(**restored);
    // A folder that cannot be removed counts as a failure, which puts the entry back into the
    // index; RestoreEmpty means that the removal succeeded.
    if (auto removed = remove_points_folder(job.slot_folder); !removed) return RestoreFailed{removed.error()};
    return RestoreEmpty{};
}

void finish_reopen(OfficeHost& host, const std::vector<ReopenJob>& jobs, std::vector<RestoreOutcome> outcomes,
                   bool after_restart, std::vector<std::string> lost_names) {
    auto& store = host.office().recovery;
    if (!store) return;
    // Every job's entry goes out by slot first, and the loop puts the failed ones back. This also
    // folds duplicates: a kept entry handed to reopen again is in carried twice by now, both go,
    // and a new failure adds one.
    std::erase_if(store->carried, [&](const Kept& k) {
        return std::any_of(jobs.begin(), jobs.end(),
                           [&](const ReopenJob& j) { return j.kept.slot == k.slot; });
    });
    // These pointers lead into jobs and outcomes, so neither may be resized before the reports
    // below are done.
    std::vector<std::pair<const ReopenJob*, const RestoreFailed*>> failed;
    std::vector<std::string> lost = std::move(lost_names);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const ReopenJob& job = jobs[i];
        if (auto* f = std::get_if<RestoreFailed>(&outcomes[i])) {
            store->carried.push_back(job.kept);
            failed.emplace_back(&job, f);
            if (after_restart) {
                log::error(kReopenTarget, "office: a point does not open ({})",
                           vorn::kind_name(f->error.kind));
                lost.push_back(
                    fmt::format("{} ({})", job.display_name, lost_cause(job.display_name, f->error)));
            }
        } else if (std::holds_alternative<RestoreEmpty>(outcomes[i])) {
            // At start an empty slot leaves nothing to tell; after a restart it means that an
            // unsaved tab is gone.
            if (after_restart) lost.push_back(job.display_name);
        } else {
            auto& restored = std::get<Restored>(outcomes[i]);
            log::info("vorn_office::recover::reopen", "recovery: reopening a {}", job.kept.format);
            store->reopen_records.push_back({restored.copy, restored.time, job.kept});
            open::start_open(host, job.tab_id, open::CopyRequest{restored.copy, job.kept.file});
        }
    }
    save_recovery_index(host);
    OfficeState& state = host.office();
    // std::exchange clears the flag even when tabs exist, so a later reopen does not act on it
    // again; after a restart the short circuit leaves it as it was. The loop must run first,
    // because a document that comes back makes the blank one needless.
    if (!after_restart && std::exchange(state.blank_after_reopen, false) && state.tabs.empty() &&
        state.pending_opens.empty())
        host.new_document_from_template(0);
    if (!after_restart) {
        for (const auto& [job, failure] : failed) {
            const vorn::Error& error = failure->error;
            log::error(kReopenTarget, "recovery: a crashed copy cannot open ({})",
                       vorn::kind_name(error.kind));
            // A slot marked by an earlier failure is logged at each start but gets no second
            // toast.
            if (failure->reported) continue;
            show_office_toast(
                host,
                office_text("office.recovery.lost",
                            {{"name", job->display_name}, {"error", lost_cause(job->display_name, error)}}),
                ToastKind::Error);
        }
        return;
    }
    // The count covers the names passed in and those added above: with A and B passed in, D failed
    // and E empty, it is 4, and the toast lists them in that order.
    log::info(kReopenTarget, "{}: the engine is back, {} tab(s) lost", host.app_id(), lost.size());
    if (!lost.empty())
        show_office_toast(
            host, office_text("office.stopped.lost", {{"names", fmt::format("{}", fmt::join(lost, ", "))}}),
            ToastKind::Error);
}
}  // namespace

// replace_extension adds the dot and swaps only what follows the last one: "Report.odt" with
// "docx" gives "Report.docx", and "a.b.rtf" with "rtf" stays as it is.
fs::path copy_name(const Kept& kept) { return fs::path(kept.name).replace_extension(kept.format); }

vorn::Result<std::optional<Restored>> restore_for_reopen(const Kept& kept, const fs::path& slot_folder,
                                                         const fs::path& work_folder, std::uint64_t tab_id,
                                                         bool after_restart) {
    rec::RecoveryFolder settings{.folder = slot_folder};
    if (kept.sealed) {
        auto key = vorn_files::key::recovery_key();
        // An earlier run's points open only with the key store's key; after a restart they are this run's
        // own.
        if (!after_restart && !key.from_store)
            return vorn::fail(vorn::ErrorKind::PermissionDenied, std::string(kNoKey));
        settings.sealed = true;
        settings.key = key.key;
    }
    auto points = rec::list_points(settings);
    if (!points) return vorn::fail(points.error());
    if (points->empty()) return std::nullopt;
    auto folder = open::scratch_path(work_folder, tab_id);
    if (!folder) return vorn::fail(folder.error());
    const fs::path copy = *folder / copy_name(kept);
    // One unreadable newest point must not make the older intact ones unreachable; the newest's error is the
    // report when none restores.
    std::optional<vorn::Error> newest_error;
    // The list runs from newest to oldest, so the first success is the newest point that opens.
    for (const rec::RecoveryPoint& point : *points) {
        auto restored = rec::restore_point(settings, point, copy);
        if (restored) {
            if (newest_error)
                log::warn(kReopenTarget,
                          "recovery: slot {} comes back from an older point; the newest does not open: {}",
                          kept.slot, newest_error->message);
            return Restored{copy, point.time};
        }
        log::warn(kReopenTarget, "recovery: point {} does not restore: {}", point.path.filename().string(),
                  restored.error().message);
        if (!newest_error) newest_error = restored.error();
        std::error_code ec;
        fs::remove(copy, ec);
    }
    // Holds a value here: the list was not empty, and each pass either returned or left the first
    // error set.
    return vorn::fail(std::move(*newest_error));
}

void reopen(OfficeHost& host, std::vector<ReopenEntry> entries, bool after_restart,
            std::vector<std::string> lost_names) {
    OfficeState& state = host.office();
    if (!state.recovery) return;
    std::vector<ReopenJob> jobs;
    for (ReopenEntry& entry : entries) {
        state.recovery->carried.push_back(entry.kept);
        // Braced initialisers run left to right, so the slot is read before kept is moved from.
        // Entries that later fail use up a tab id too: two entries take the counter from 0 to 2.
        jobs.push_back({recovery_dir(*state.recovery, entry.kept.slot), std::move(entry.kept),
                        std::move(entry.display_name), state.tab_counter++});
    }
    // Saved before the task starts, so that the index can still name these documents if the app
    // ends during the work.
    save_recovery_index(host);
    // The host may be gone when the task ends; the task itself works on copies and does not touch
    // it.
    QPointer<OfficeHost> weak(&host);
    vorn_qt::spawn(vorn_qt::general_pool(),
                   [jobs, work = state.work_folder, after_restart] {
                       std::vector<RestoreOutcome> outcomes;
                       for (const ReopenJob& job : jobs)
                           outcomes.push_back(restore_one(job, work, after_restart));
                       return outcomes;
                   })
        .then(
            qApp,
            [weak, jobs, after_restart, lost = std::move(lost_names)](
                auto*, std::vector<RestoreOutcome> outcomes) mutable {
                auto back = with_docs_window(weak, [&](OfficeHost& h) {
                    finish_reopen(h, jobs, std::move(outcomes), after_restart, std::move(lost));
                });
                if (!back) log_reentry_failure(back.error(), std::source_location::current());
            },
            [] { log_reentry_failure({"app was released"}, std::source_location::current()); });
}

}  // namespace vorn_office::recover
