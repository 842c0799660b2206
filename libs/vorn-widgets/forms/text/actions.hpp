#pragma once
// The 29 `vorn_input::` actions as a text input handles them (bubble phase, on the input itself, so only
// while the focus is in it): movement and selection by grapheme, word and line, deletion, the clipboard,
// undo, Enter, Newline and Submit.
namespace vorn_widgets::forms::text {

class TextInput;

// Registers the input's handler of every `vorn_input::` action, in the order of the action list.
void install_actions(TextInput& input);

}  // namespace vorn_widgets::forms::text
