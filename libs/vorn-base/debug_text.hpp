#pragma once
// The debug form of values that user-visible and log texts quote: a text in double quotes with escapes
// ("a\"b\n"), an optional as Some(...) or None.
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

std::string debug_text(std::string_view text);

inline std::string debug_option(const std::optional<std::string>& v) {
    return v ? "Some(" + debug_text(*v) + ")" : std::string("None");
}

}  // namespace vorn
