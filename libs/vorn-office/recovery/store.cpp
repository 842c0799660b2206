/*
 * Opens a run's recovery state in a fixed order: the old session lock is judged, the index is
 * read, slot folders are pruned, and only then is this run's lock written. The new lock comes last
 * because it replaces the evidence of how the previous run ended; a failure in an earlier step
 * leaves that evidence for the next start. A damaged index does not fail the opening but turns the
 * verdict into a crash, which skips the pruning.
 */
#include "vorn-office/recovery/store.hpp"

#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>

#include <system_error>

#include "vorn-files/save.hpp"
#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::recover {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;

namespace {
constexpr std::string_view kStoreTarget = "vorn_office::recover";

vorn::Error fs_error(const std::error_code& ec, const fs::path& path) {
    return vorn::Error::from_errno(ec.value(), path.string());
}

// After a clean end: the folders of slots that no kept entry names go, files (the index among them) stay;
// with nothing kept the whole recovery folder goes.
vorn::Status prune(const fs::path& recovery, const std::vector<Kept>& kept) {
    if (kept.empty()) return remove_points_folder(recovery);
    std::error_code ec;
    fs::directory_iterator it(recovery, ec);
    if (ec == std::errc::no_such_file_or_directory) return {};
    if (ec) return vorn::fail(fs_error(ec, recovery));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        bool folder = it->is_directory(ec);
        if (ec) return vorn::fail(fs_error(ec, it->path()));
        std::string name = it->path().filename().string();
        bool named = std::any_of(kept.begin(), kept.end(), [&](const Kept& k) { return k.slot == name; });
        if (folder && !named)
            if (auto removed = remove_points_folder(it->path()); !removed) return removed;
    }
    // A failed increment makes the iterator equal to the end, so the loop just stops and the error
    // shows only here.
    if (ec) return vorn::fail(fs_error(ec, recovery));
    return {};
}

// A damaged index would keep recovery off in every later run: it is moved aside and the run is read as
// crashed with no entries, so no slot folder is pruned and the damaged file can still be looked at.
vorn::Status set_aside(const fs::path& index, const vorn::Error& why) {
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // `+=` on a path adds no separator: index.json becomes, for example, index.json.bad-1700000000
    // in the same folder, so the rename never crosses file systems.
    fs::path aside = index;
    aside += fmt::format(".bad-{}", seconds);
    std::error_code ec;
    fs::rename(index, aside, ec);
    if (ec) return vorn::fail(fs_error(ec, index).context(why.message));
    log::error(kStoreTarget, "recovery: the index is damaged ({}); it is kept as {} and the run reads as crashed",
               why.message, aside.string());
    return {};
}
}  // namespace

vorn::Status remove_points_folder(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return vorn::fail(fs_error(ec, folder));
    return {};
}

std::string_view last_run_text(LastRun last) {
    switch (last) {
        case LastRun::Clean:
            return "Clean";
        case LastRun::Crashed:
            return "Crashed";
        case LastRun::Discarded:
            return "Discarded";
    }
    // Reached only by a value that none of the cases names; without it control would run off the
    // end of a function that returns a value.
    return "Crashed";
}

fs::path recovery_dir(const RecoveryStore& store, std::string_view name) {
    return store.app_folder / "recovery" / fs::path(std::string(name));
}

vorn::Result<RecoveryStore> open_recovery_store(vorn::AppKind app) {
    auto folder = vorn_platform::env::app_data_dir(app);
    if (!folder) return vorn::fail(folder.error());
    return open_recovery_store_at(*folder, ::getpid());
}

vorn::Result<RecoveryStore> open_recovery_store_at(const fs::path& app_folder, pid_t pid) {
    auto last = vorn_files::crash::crash_check(app_folder);
    if (!last) return vorn::fail(last.error());
    log::info(kStoreTarget, "recovery: the last run ended {}", last_run_text(*last));

    const fs::path recovery = app_folder / "recovery";
    const fs::path index = recovery / "index.json";
    std::vector<Kept> entries;
    auto bytes = vorn_files::save::read_file_bytes(index);
    // A missing index is normal and reads as no entries. Any other read failure ends the opening
    // here, before anything is moved, pruned or locked.
    if (!bytes && bytes.error().kind != vorn::ErrorKind::NotFound) return vorn::fail(bytes.error());
    if (bytes) {
        auto read = read_index(*bytes);
        if (read) {
            entries = std::move(*read);
        } else {
            if (auto aside = set_aside(index, read.error()); !aside) return vorn::fail(aside.error());
            *last = LastRun::Crashed;
        }
    }

    // Folders go only when the last run ended on purpose. With 1-1 held and 1-2 not, a clean end
    // keeps entry 1-1 and removes folder 1-2; after a crash both entries reach `last_run` and both
    // folders stay.
    if (*last != LastRun::Crashed) {
        std::erase_if(entries, [](const Kept& k) { return !k.held; });
        if (auto pruned = prune(recovery, entries); !pruned) return vorn::fail(pruned.error());
    }

    auto lock = vorn_files::crash::write_session_lock(app_folder, pid);
    if (!lock) return vorn::fail(lock.error());
    RecoveryStore store;
    store.app_folder = app_folder;
    store.last_run = std::move(entries);
    store.lock_path = std::move(*lock);
    return store;
}

}  // namespace vorn_office::recover
