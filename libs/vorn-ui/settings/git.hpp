#pragma once
// The Git program of VornTree, kept as "git" in VornTree's own settings file (whichever app edits it).
#include <cstdint>
#include <string>

#include "vorn-base/error.hpp"
#include "vorn-ui/settings/window.hpp"

namespace vorn_ui::settings::window {

// The stored program; the empty text when the key is absent, an error for a value that is not a string.
vorn::Result<std::string> read_git_setting();
// Checks a non-empty value with the program's "--version", then writes it unless `counter` has moved past
// `ticket` by the time the file lock is held. True when written.
vorn::Result<bool> write_git_setting(const std::string& value, const Ticket& counter, std::uint64_t ticket);

}  // namespace vorn_ui::settings::window
