#pragma once
// The suite's catalogs as compiled in from assets/i18n (en-US and zh-CN), and the kit's built-in texts that
// the lenient lookup falls back to, which are the same tables.
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

namespace vorn_widgets::i18n::builtin {

using Pair = std::pair<std::string_view, std::string_view>;

// The catalog of `tag` ("en-US", "zh-CN") in file order; empty for another tag.
std::span<const Pair> catalog(std::string_view tag);

// The unfilled text of `key`: the zh-CN text when the tag is exactly "zh-CN", else the en-US text. A key the
// en-US catalog lacks stops the program ("no builtin message {}").
std::string_view message(std::string_view tag, std::string_view key);
// The en-US catalog's keys in order (for checks over the whole table).
std::size_t size();
std::string_view key_at(std::size_t index);

}  // namespace vorn_widgets::i18n::builtin
