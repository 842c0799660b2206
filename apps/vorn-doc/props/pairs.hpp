#pragma once
// The pane's two-value fields (paragraph spacing, page margins) and the values asked of the engine that it
// has not reported yet. A field shows its newest pending pair until the pushed state catches up, so an
// edited number stays steady through the frames between the command and the engine's new state.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn_doc::props {

using Pair = std::pair<std::int32_t, std::int32_t>;

// A two-value field: the state key it reads and the command id that changes it.
struct PairField {
    std::string_view key;
    std::string_view command;
};

inline constexpr PairField kSpacingField{".uno:ULSpacing", "paragraph.spacing"};
inline constexpr PairField kPageUlField{".uno:PageULMargin", "page.margins_ul"};
inline constexpr PairField kPageLrField{".uno:PageLRMargin", "page.margins_lr"};

// Two decimal integers split at the first comma, each the number alone.
std::optional<Pair> parse_pair(std::string_view text);

struct PendingPairs {
    std::vector<Pair> pending;         // oldest first
    std::optional<std::string> basis;  // the key's state when the first pending pair was recorded
};

using PairsMap = std::map<std::string, PendingPairs, std::less<>>;
using StateLookup = std::function<std::optional<std::string>(std::string_view key)>;

// Brings every entry up to the states now pushed: a state equal to a pending pair consumes that pair and
// those before it, a state that moved elsewhere (or went away) ends the entry.
void sync_pairs(PairsMap& pairs, const StateLookup& state);

}  // namespace vorn_doc::props
