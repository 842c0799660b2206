#pragma once
// The answers of the dialog that a save which met a change on disk puts up.
#include <cstdint>

#include "vorn-office/lib/host.hpp"

namespace vorn_office::save {

void answer_conflict_cancel(OfficeHost& host, CloseScope scope);
void answer_conflict_reload(OfficeHost& host, std::uint64_t tab_id, CloseScope scope);
void answer_conflict_copy(OfficeHost& host, std::uint64_t tab_id, CloseScope scope);
void answer_conflict_keep(OfficeHost& host, std::uint64_t tab_id, CloseScope scope);

// Drops the tab's content and opens its file again as a new tab.
void reload_from_disk(OfficeHost& host, std::uint64_t tab_id);

}  // namespace vorn_office::save
