#pragma once
// Every write of the recovery index during a run and at quit. During the run one write at a time runs in
// the background and requests made meanwhile fold into one follow-up built from the state at its own start;
// the quit writes at once on the UI thread, and no older background write lands after it (IndexGate).
//
//   save_recovery_index(host);                 // after a slot is made, taken over or removed
//   write_recovery_index_now(*store);          // at quit
//   mark_clean_quit(*store);                   // all tabs saved: session.lock goes
#include <filesystem>
#include <string>
#include <utility>

#include "vorn-base/error.hpp"
#include "vorn-office/lib/host.hpp"
#include "vorn-office/recovery/store.hpp"

namespace vorn_office::recover {

// The entries in index order (open tabs, last-run entries not handed on, reopen records and carried
// entries held) and their bytes, with the index path. Touches no file.
vorn::Result<std::pair<std::filesystem::path, std::string>> write_recovery_index(const RecoveryStore& store);

// Makes the parent folder, then writes the bytes through a temporary file and a rename.
vorn::Status write_index_file(const std::filesystem::path& path, std::string_view bytes);

// The write numbered `number` (taken from the gate on the UI thread), or nothing when a write with a higher
// number has already landed.
vorn::Status write_index_in_order(IndexGate& gate, std::uint64_t number, const std::filesystem::path& path,
                                  std::string_view bytes);

// Asks for a background write. Nothing without a store.
void save_recovery_index(OfficeHost& host);

// Builds and writes the index on the calling thread; it is the newest write of the run from then on.
vorn::Status write_recovery_index_now(RecoveryStore& store);

// Removes session.lock once per run; a failure is logged "recovery: the clean-quit mark failed: {}".
void mark_clean_quit(RecoveryStore& store);

// Logs and toasts a failed index write once per distinct text.
void report_index_failure(OfficeHost& host, const std::string& text);

}  // namespace vorn_office::recover
