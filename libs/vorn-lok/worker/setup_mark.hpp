#pragma once
// The engine's own first-start work that the worker spares it. LibreOffice runs its graphics render tests
// (about a hundred drawings, several on 4096 x 4096 surfaces: 1.1-1.9 s here) at every start whose profile
// has no "ooSetupLastVersion" of at least the running version. Only the desktop's first document window
// writes that value, which under LibreOfficeKit never opens, so without the mark every worker start paid
// for the tests; their only outcome is a log file and the choice of a GPU backend the worker keeps off.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-base/error.hpp"

namespace vorn_lok::worker {

// The profile's settings text with the set-up version marked: the item's value set to `version` when `xcu`
// holds the item (unchanged when it names this version), the item added before the closing tag otherwise.
// Empty `xcu` (no settings yet) gives a file holding the mark alone. Nothing when the text has no closing
// tag.
std::optional<std::string> marked_settings(std::string_view xcu, std::string_view version);

// Marks `profile`/user/registrymodifications.xcu as set up for `version` ("7.4") before the engine starts,
// written through a temporary file and a rename. A text the mark cannot be placed in is left alone.
vorn::Status mark_profile_set_up(const std::filesystem::path& profile, std::string_view version);

}  // namespace vorn_lok::worker
