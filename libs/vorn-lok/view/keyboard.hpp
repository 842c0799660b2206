#pragma once
// Keys the engine must see as keys: navigation, editing and function keys and command chords, as
// LibreOfficeKit key events (char code 0, a base code in the low 12 bits with Shift 0x1000, Control 0x2000
// and Alt 0x4000 above it). Printable text is left to the text path; the Super and Fn keys pick a chord
// but are never sent.
#include <optional>

#include "vorn-lok/view/input.hpp"
#include "vorn-qt/actions.hpp"

namespace vorn_lok::view {

class LokView;

inline constexpr std::int32_t kShiftBit = 0x1000;
inline constexpr std::int32_t kControlBit = 0x2000;
inline constexpr std::int32_t kAltBit = 0x4000;
inline constexpr std::int32_t kTabKey = 1282;

// The engine key of a keystroke; none for text (a plain letter, digit or space) and keys it does not know.
std::optional<input::Key> translate_keystroke(const vorn_qt::actions::Keystroke& keystroke);

// `translate_keystroke` of a constant keystroke text; one that does not parse stops with "a keystroke".
input::Key translate_constant_keystroke(std::string_view text);

// The view's key-down listener. Up and Down without any modifier move a showing completion list; a key
// the engine knows is queued. False leaves the key to the text path.
bool on_key_down(LokView& view, const vorn_qt::actions::Keystroke& keystroke);

}  // namespace vorn_lok::view
