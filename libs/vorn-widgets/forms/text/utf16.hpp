#pragma once
// The one place where text offsets cross between UTF-8 bytes (the model) and UTF-16 code units (Qt's strings,
// the input method). Offsets past the end clamp to the end; an offset inside a character rounds up to its
// end, so nothing handed over from the platform can split a character.
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn_widgets::forms::text {

// Byte offset of UTF-16 offset `units` in `text`.
std::size_t utf16_to_utf8(std::string_view text, std::size_t units);
// UTF-16 units in `text` before byte offset `bytes` (clamped to the text).
std::size_t utf8_to_utf16(std::string_view text, std::size_t bytes);

QString to_qstring(std::string_view text);
std::string from_qstring(const QString& text);

}  // namespace vorn_widgets::forms::text
