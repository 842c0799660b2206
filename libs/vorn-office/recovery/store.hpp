#pragma once
// The recovery state of one run. Opening it at start judges how the previous run ended (session.lock),
// reads the index the previous run left, prunes what a clean end no longer needs and writes this run's
// session lock. The window's office state then owns it for the whole run.
//
//   auto store = open_recovery_store(vorn::AppKind::Doc);   // error: recovery is off for this run
//   store->open_tabs[tab_id] = RecoverySlot{.entry = kept};  // the open flow
//   recovery_dir(*store, slot)                               // app folder / "recovery" / slot
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"
#include "vorn-files/crash.hpp"
#include "vorn-office/recovery/kept.hpp"

namespace vorn_office::recover {

using PointTime = std::chrono::system_clock::time_point;
using vorn_files::crash::LastRun;

// The recovery record of one open tab.
struct RecoverySlot {
    std::optional<std::uint64_t> last_point_revision;  // written, or given up for good, at this revision
    Kept entry;
    std::optional<std::string> last_failure;  // the text last toasted for this tab
    bool busy = false;                        // a point job is in flight
};

// A crashed copy restored into a work file whose open has not claimed it yet.
struct ReopenRecord {
    std::filesystem::path copy;
    PointTime time;
    Kept entry;
};

// Orders the index writes of a run: each write takes a number on the UI thread, and a write whose number is
// below one that already landed is dropped, so an older background write never replaces the quit's.
struct IndexGate {
    std::mutex mutex;
    std::uint64_t next = 0;
    std::uint64_t landed = 0;  // the number of the last write that reached the disk; 0: none yet
};

struct RecoveryStore {
    std::filesystem::path app_folder;
    std::vector<Kept> last_run;  // handed to the reopen once, by the first tick with a window
    std::vector<ReopenRecord> reopen_records;
    std::vector<Kept> carried;  // earlier runs' entries being restored, or whose restore failed
    std::optional<std::filesystem::path> lock_path;
    std::optional<std::string> last_index_failure;
    std::optional<PointTime> last_point_time;
    std::map<std::uint64_t, RecoverySlot> open_tabs;  // by tab id
    bool index_write_running = false;
    bool index_write_again = false;
    std::shared_ptr<IndexGate> gate = std::make_shared<IndexGate>();
};

// "Clean", "Crashed", "Discarded".
std::string_view last_run_text(LastRun last);

// The store of the app's folder; the error text is that of the failing step.
vorn::Result<RecoveryStore> open_recovery_store(vorn::AppKind app);
// The same over a given app folder and process id.
vorn::Result<RecoveryStore> open_recovery_store_at(const std::filesystem::path& app_folder, pid_t pid);

// A points folder with everything in it; a folder that does not exist counts as removed.
vorn::Status remove_points_folder(const std::filesystem::path& folder);

// app folder / "recovery" / name.
std::filesystem::path recovery_dir(const RecoveryStore& store, std::string_view name);

}  // namespace vorn_office::recover
