#pragma once
// Key captions: a binding text in the kit's notation ("secondary-shift-p", chords separated by blanks) as the
// platform writes it.
#include <string>
#include <string_view>
#include <vector>

#include "vorn-qt/actions.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::typography::keys {

using Keystroke = vorn_qt::actions::Keystroke;
using theme::Platform;

// Parses one keystroke after rewriting every part "secondary" to "cmd" on Mac and "ctrl" elsewhere; a text
// that does not parse stops the program ("bad keystroke {}: {}").
Keystroke parse(std::string_view text, Platform platform);
// Every keystroke of a binding text (split at white space); an empty text gives none.
std::vector<Keystroke> split(std::string_view binding, Platform platform);
// Modifier captions in the order control, alt, shift, platform, function, then the key's caption.
std::vector<std::string> captions(const Keystroke& keystroke, Platform platform);
// The caption of one key name ("escape" → "Esc", or "⎋" on Mac; "p" → "P").
std::string key_caption(std::string_view key, Platform platform);
// One line: the captions joined by "+", or run together on Mac.
std::string single_line(const Keystroke& keystroke, Platform platform);

}  // namespace vorn_widgets::typography::keys
