#pragma once
// Input typed into a tab, carried across an engine restart so that an engine crash loses nothing typed. A
// tab's view keeps what it sent since the newest state a file holds: a recovery point, or the file the tab
// opened from or was saved to. The restart opens the tab again from that file and hands the kept input to
// the tab it opens; once that tab has loaded, its view gets the cursor back where the input was typed and
// then the same input again. A paste (the clipboard may hold something else by now, or belong to a program
// that quit) and a review selection bound to the ended document cannot be sent again: the user is told how
// many were left out.
//
//   keep_input_for_replay(state, tab, next_tab_id);   // the restart, for the tab it is about to open
//   replay_kept_input(host, tab_id);                  // the open flow, once that tab has loaded
#include <cstdint>
#include <filesystem>
#include <optional>

#include "vorn-office/lib/host.hpp"

namespace vorn_office::recover {

// The file a restart can open the tab from so that its kept input brings it back: its replay base while
// that still holds what it held (the tab's own file unchanged on disk, a work copy still there). None for a
// document a password opened, which needs its password again.
std::optional<std::filesystem::path> usable_replay_base(const DocumentTab& tab);

// What the tab's view sent since its replay base or newest point, for the tab `tab_id` still to open.
void keep_input_for_replay(OfficeState& state, const DocumentTab& tab, std::uint64_t tab_id);

// Sends the input kept for the tab to the tab's view, if any was kept.
void replay_kept_input(OfficeHost& host, std::uint64_t tab_id);

}  // namespace vorn_office::recover
