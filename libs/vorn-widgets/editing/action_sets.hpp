#pragma once
// The kit's editing commands: the five action sets `vorn_input::` (handled by every text input),
// `vorn_editor::`, `vorn_terminal::`, `vorn_rich_text::` and `markdown_document::` (names with default keys
// that no component handles yet).
#include <span>
#include <string_view>

namespace vorn_widgets::editing {

// Every action name of the five sets, set by set.
std::span<const std::string_view> action_names();

// Declares every name with the key dispatcher (idempotent); runs before any key map names them.
void declare_action_sets();

}  // namespace vorn_widgets::editing
