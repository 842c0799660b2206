#pragma once
// Readers of the engine's state texts that the properties pane parses: "true,567,-20" and "21.00 cm x 29.70
// cm".
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace vorn_doc::jobs {

struct FlagPair {
    bool flag = false;
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool operator==(const FlagPair&) const = default;
};

// "true"/"false", then two signed 32-bit decimals (an optional sign, digits only); fields after the third
// are not read. None on any other text.
std::optional<FlagPair> split_at_comma(std::string_view text);

// The text before and after its first " x ".
std::optional<std::pair<std::string_view, std::string_view>> split_at_size_separator(std::string_view text);

}  // namespace vorn_doc::jobs
