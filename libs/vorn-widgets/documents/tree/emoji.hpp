#pragma once
// Emoji shortcodes in plain text (":smile:", ":+1:"). Whether a run of text takes them is decided once, at
// its first candidate: only after a space or at the run's start, so times ("12:30:45") and glued words
// ("a:b:") keep their colons. A run is the plain text between two markup constructs; every construct
// resets the scan.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn_widgets::documents::tree {

struct ShortcodeScan {
    enum class Mode : std::uint8_t { Undecided, Off, On };
    std::optional<char32_t> last_char;
    bool seen_text = false;
    Mode mode = Mode::Undecided;
};

void reset(ShortcodeScan& scan);
// `text` with its shortcodes replaced when the run takes them, else unchanged; updates the scan.
std::string replace_shortcodes(ShortcodeScan& scan, std::string_view text);
// The emoji of an exact, case-sensitive shortcode ("rocket"), from the kit's emoji catalogue.
std::optional<std::string_view> shortcode_emoji(std::string_view name);

}  // namespace vorn_widgets::documents::tree
