#pragma once
// Trimming by the Unicode White_Space property, the rule the engine link's texts are trimmed by.
#include <string_view>

namespace vorn_lok::white_space {

bool is_white_space(char32_t c);

// The text without leading and trailing white space; bytes that are not UTF-8 count as text.
std::string_view trim(std::string_view text);

}  // namespace vorn_lok::white_space
