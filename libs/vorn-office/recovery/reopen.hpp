#pragma once
// Bringing back documents whose unsaved content lives only in recovery points: at start the entries the
// store kept from the last run, after an engine restart the unsaved tabs it closed. Each entry's newest
// readable point becomes a work copy on the background executor; back in the window the copies open as
// untitled tabs, failed entries stay in the index, and the user hears which documents did not come back.
//
//   reopen(host, std::move(entries), false, {});               // start
//   reopen(host, std::move(entries), true, std::move(lost));   // after a restart
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-office/lib/host.hpp"
#include "vorn-office/recovery/store.hpp"

namespace vorn_office::recover {

struct ReopenEntry {
    Kept kept;
    std::string display_name;  // what reports call it: the Kept name at start, the tab's name after a restart
};

struct Restored {
    std::filesystem::path copy;
    PointTime time;
};
struct RestoreFailed {
    vorn::Error error;
    // An earlier start reported this slot already: its folder holds the `.discarded` mark, which the next
    // successful point removes. The entry stays, so a start that can read it brings it back.
    bool reported = false;
};
struct RestoreEmpty {};  // no point; the slot folder is gone
using RestoreOutcome = std::variant<Restored, RestoreFailed, RestoreEmpty>;

// Starts the reopen; returns at once. Nothing happens without a store.
void reopen(OfficeHost& host, std::vector<ReopenEntry> entries, bool after_restart,
            std::vector<std::string> lost_names);

// One entry on the background executor: the newest point that restores, written into
// work folder / "doc-{tab_id}" / name-with-format; none when the slot holds no point. When the newest point
// does not restore, older ones are tried, and the newest's error is the result when none does.
vorn::Result<std::optional<Restored>> restore_for_reopen(const Kept& kept,
                                                         const std::filesystem::path& slot_folder,
                                                         const std::filesystem::path& work_folder,
                                                         std::uint64_t tab_id, bool after_restart);

// The copy's file name: the name with the format as its extension.
std::filesystem::path copy_name(const Kept& kept);

}  // namespace vorn_office::recover
