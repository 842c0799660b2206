#pragma once
// The kit's built-in texts in en-US and zh-CN, which the lenient lookup falls back to.
#include <cstddef>
#include <string_view>

namespace vorn_widgets::i18n::builtin {

// The unfilled text of `key`: the zh-CN text when the tag is exactly "zh-CN" and that table has one, else the
// en-US text. A key the en-US table lacks stops the program ("no builtin message {}").
std::string_view message(std::string_view tag, std::string_view key);
// The table's keys in order (for checks over the whole table).
std::size_t size();
std::string_view key_at(std::size_t index);

}  // namespace vorn_widgets::i18n::builtin
