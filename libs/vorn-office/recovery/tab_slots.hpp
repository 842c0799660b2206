#pragma once
// A tab's recovery slot over its life: the open gives every new tab one and lets a restored crashed copy
// take over its old slot; the close takes it out and deletes its points.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-office/lib/host.hpp"

namespace vorn_office::recover {

// The extension of the display name when it is a known format, lower-cased; otherwise "docx".
std::string recovery_format(std::string_view display_name);

// The file a copy of the tab restored from its points saves to, with the stamp its session saw; none for an
// untitled tab, and for a sealed one, whose file keeps a password that a restored copy does not have.
std::optional<KeptFile> kept_file(const DocumentTab& tab);

// After a point of the tab was written: the slot names the file as the tab's session sees it now, and the
// index follows when that changed (a save since the last point).
void note_point_file(OfficeHost& host, std::uint64_t tab_id);

// After a tab opened: its slot "{pid}-{tab id}" in the store's table (sealed when a password opened it),
// then the reopen record of `opened` claimed, which turns the tab edited and shows "office.recovery.back".
void register_open_tab(OfficeHost& host, std::uint64_t tab_id, const std::filesystem::path& opened,
                       bool sealed);

// After a Save As: the slot's name follows the tab's new name, so a crash brings the content back under the
// file it now belongs to. A new format starts the points afresh: the old ones would come back misnamed, and
// the file just written holds what they held.
void follow_saved_name(OfficeHost& host, std::uint64_t tab_id);

// When a tab closes: its slot out of the table and its points folder removed.
void forget_tab(OfficeHost& host, std::uint64_t tab_id);

}  // namespace vorn_office::recover
