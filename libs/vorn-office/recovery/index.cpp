/*
 * Builds the recovery index from the store and writes it, on a pool thread during the run or on
 * the calling thread at quit. A background write takes its bytes and a number from the gate first,
 * and comes back through index_write_done, which reports a failure and starts the follow-up if one
 * was asked for. Both routes end in write_index_in_order, where the numbers keep an older state
 * from replacing a newer one.
 */
#include "vorn-office/recovery/index.hpp"

#include <QPointer>

#include <system_error>

#include "vorn-files/crash.hpp"
#include "vorn-files/save.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/lib/toasts.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/tasks.hpp"

namespace vorn_office::recover {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;

namespace {
constexpr std::string_view kIndexTarget = "vorn_office::recover";

void index_write_done(OfficeHost& host, const vorn::Status& written) {
    auto& store = host.office().recovery;
    if (!store) return;
    // Cleared before the follow-up below; otherwise save_recovery_index would see a write still
    // running and only set index_write_again once more.
    store->index_write_running = false;
    if (!written) {
        report_index_failure(host, written.error().message);
    } else {
        store->last_index_failure.reset();
    }
    if (store->index_write_again) {
        store->index_write_again = false;
        save_recovery_index(host);
    }
}
}  // namespace

vorn::Status write_index_in_order(IndexGate& gate, std::uint64_t number, const fs::path& path,
                                  std::string_view bytes) {
    // Held across the check, the write and the update of `landed`, so the quit's write waits here
    // for a background write already under way and then replaces its file.
    std::lock_guard hold(gate.mutex);
    // With write 2 landed, write 1 is dropped and still reported as a success, because the file
    // already holds a newer state.
    if (number < gate.landed) {
        log::info(kIndexTarget, "recovery: index write {} comes after write {}; dropped", number, gate.landed);
        return {};
    }
    if (auto written = write_index_file(path, bytes); !written) return written;
    // Moves on only after a successful write, so a failed write 2 does not stop write 1 from
    // landing.
    gate.landed = number;
    return {};
}

vorn::Result<std::pair<fs::path, std::string>> write_recovery_index(const RecoveryStore& store) {
    std::vector<Kept> entries;
    for (const auto& [id, slot] : store.open_tabs) entries.push_back(slot.entry);
    entries.insert(entries.end(), store.last_run.begin(), store.last_run.end());
    for (const ReopenRecord& record : store.reopen_records) {
        entries.push_back(record.entry);
        // Set on the copy in the list; the store's own record keeps its flag.
        entries.back().held = true;
    }
    for (const Kept& carried : store.carried) {
        entries.push_back(carried);
        entries.back().held = true;
    }
    auto bytes = index_bytes(entries);
    if (!bytes) return vorn::fail(bytes.error());
    return std::pair{recovery_dir(store, "index.json"), std::move(*bytes)};
}

vorn::Status write_index_file(const fs::path& path, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return vorn::fail_errno(ec.value(), path.parent_path().string());
    auto saved = vorn_files::save::atomic_save(path, bytes, 0);
    if (!saved) return vorn::fail(saved.error());
    return {};
}

void save_recovery_index(OfficeHost& host) {
    auto& store = host.office().recovery;
    if (!store) return;
    if (store->index_write_running) {
        store->index_write_again = true;
        return;
    }
    auto built = write_recovery_index(*store);
    if (!built) return report_index_failure(host, built.error().message);
    store->index_write_running = true;
    // Taken right after the bytes are built and before the task starts, so a higher number means a
    // newer state, whatever order the pool runs the tasks in.
    std::uint64_t number = ++store->gate->next;
    QPointer<OfficeHost> weak(&host);
    // The task has its own handle to the gate and owns the bytes, so it does not read the store
    // while the UI thread changes it.
    vorn_qt::spawn(vorn_qt::general_pool(),
                   [gate = store->gate, number, built = std::move(*built)] {
                       return write_index_in_order(*gate, number, built.first, built.second);
                   })
        .then(
            qApp,
            [weak](auto*, vorn::Status written) {
                auto back = with_docs_window(weak, [&](OfficeHost& h) { index_write_done(h, written); });
                if (!back) log_reentry_failure(back.error(), std::source_location::current());
            },
            [] { log_reentry_failure({"app was released"}, std::source_location::current()); });
}

vorn::Status write_recovery_index_now(RecoveryStore& store) {
    auto built = write_recovery_index(store);
    if (!built) return vorn::fail(built.error());
    return write_index_in_order(*store.gate, ++store.gate->next, built->first, built->second);
}

void mark_clean_quit(RecoveryStore& store) {
    // The path is emptied before the removal, so a second call does nothing, even when the first
    // removal failed.
    auto lock = std::exchange(store.lock_path, std::nullopt);
    if (!lock) return;
    if (auto removed = vorn_files::crash::remove_session_lock(*lock); !removed)
        log::error(kIndexTarget, "recovery: the clean-quit mark failed: {}", removed.error().message);
}

void report_index_failure(OfficeHost& host, const std::string& text) {
    auto& store = host.office().recovery;
    // The same text stays silent until a background write succeeds and index_write_done clears it;
    // a different text is reported at once.
    if (!store || store->last_index_failure == text) return;
    log::error(kIndexTarget, "recovery: the index is not saved: {}", text);
    store->last_index_failure = text;
    show_office_toast(host, office_text("office.recovery.index", {{"error", text}}), ToastKind::Error);
}

}  // namespace vorn_office::recover
