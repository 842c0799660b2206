#pragma once
// The kit's one fuzzy matcher: a case-folded subsequence match of a query against a label, scored so that
// matches at word starts and in runs rank high, with the matched characters as byte ranges for emphasis.
//
//     fuzzy_match("sa", "Save As")  // score 52, ranges {0, 2}
//     fuzzy_match("xyz", "abc")     // none
//     fuzzy_match("  ", "anything") // score 0, no ranges: an empty needle matches everything
//
// Pure: no state and no locale. The command palette ranks its entries with it and the completion menu
// orders its items by its score.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-widgets/typography/byte_range.hpp"

namespace vorn_widgets::navigation::palette {

struct FuzzyMatch {
    typography::ByteRanges ranges;  // maximal runs of adjacent matched characters, ascending, never touching
    std::int32_t score = 0;         // higher is better

    bool operator==(const FuzzyMatch&) const = default;
};

// Matches `query` (whitespace dropped, case folded) against `text` as a subsequence, taking the tightest
// window that ends where a left-to-right scan first completes.
std::optional<FuzzyMatch> fuzzy_match(std::string_view query, std::string_view text);

// One matching entry of a group: its index in the group and its match.
struct Ranked {
    std::size_t index = 0;
    FuzzyMatch match;
};

// The entries of one group whose label matches, best score first; equal scores put the shorter label
// (in bytes) first and otherwise keep the group's order.
std::vector<Ranked> rank_group(std::string_view query, const std::vector<std::string_view>& labels);

struct RankedGroup {
    std::size_t index = 0;  // the group's index as the owner gave it
    std::vector<Ranked> entries;
};

// Ranks each group, drops the groups without a match and orders the rest by their best score, keeping the
// given order on ties.
std::vector<RankedGroup> rank_groups(std::string_view query,
                                     const std::vector<std::vector<std::string_view>>& groups);

}  // namespace vorn_widgets::navigation::palette
