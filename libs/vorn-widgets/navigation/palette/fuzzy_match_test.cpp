#include "vorn-widgets/navigation/palette/fuzzy_match.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn_widgets::navigation::palette {
namespace {

using typography::ByteRanges;

TEST(FuzzyMatch, ScoresAndRangesFollowWordStartsRunsAndGaps) {
    struct Case {
        std::string query, text;
        std::int32_t score;
        ByteRanges ranges;
    };
    for (const Case& c : std::vector<Case>{
             {"", "Save", 0, {}},
             {"   ", "Save", 0, {}},
             {" ", "", 0, {}},
             {"sa", "Save As", 32 + 16 + 4, {{0, 2}}},
             // The forward scan ends at the last 's'; the backward scan pulls the 'a' to the 'A' before it.
             {"as", "Save As", 32 + 16 + 4, {{5, 7}}},
             // The first place where the scan completes wins over the better 'ab' later on.
             {"ab", "a_b_ab", 32 + 16 + 8 - 3, {{0, 1}, {2, 3}}},
             {"fb", "fooBar", 32 + 16 + 8 - 4, {{0, 1}, {3, 4}}},
             {"SAVE", "save", 32 + 3 * (16 + 4), {{0, 4}}},
             {"save", "Save", 32 + 3 * (16 + 4), {{0, 4}}},
             {"sa ve", "Save", 32 + 3 * (16 + 4), {{0, 4}}},
             // Spaces in the text are stepped over, never matched.
             {"ea", "Save As", 16 + 16 + 8 - 3, {{3, 4}, {5, 6}}},
             {"v", "Save", 16, {{2, 3}}},
             {"üb", "Überblick", 32 + 16 + 4, {{0, 3}}},
             {"ib", "İbis", 32 + 16 + 4, {{0, 3}}},  // 'İ' folds to 'i'
             {"2", "Heading 2", 32, {{8, 9}}},
             {"hh",
              "h\u00b2h",
              32 + 16 - 3,
              {{0, 1}, {3, 4}}},  // '²' is numeric: the 'h' after it starts no word
         }) {
        const auto m = fuzzy_match(c.query, c.text);
        ASSERT_TRUE(m) << "'" << c.query << "' in '" << c.text << "'";
        EXPECT_EQ(m->score, c.score) << "'" << c.query << "' in '" << c.text << "'";
        EXPECT_EQ(m->ranges, c.ranges) << "'" << c.query << "' in '" << c.text << "'";
    }
}

TEST(FuzzyMatch, AbsentCharactersAndAccentsDoNotMatch) {
    for (auto [query, text] : std::vector<std::pair<std::string, std::string>>{
             {"a", ""}, {"xyz", "abc"}, {"ub", "Überblick"}, {"ba", "ab"}, {"sa", "Paste"}}) {
        EXPECT_FALSE(fuzzy_match(query, text)) << "'" << query << "' in '" << text << "'";
    }
}

TEST(FuzzyMatch, RankingPutsTheBetterThenTheShorterLabelFirstAndKeepsOrderOnTies) {
    const auto ranked = rank_group("sa", {"Insert Table", "Save As", "Save", "Sa", "Sa", "Paste"});
    std::vector<std::size_t> order;
    for (const auto& r : ranked) order.push_back(r.index);
    // "Save As", "Save" and both "Sa" score 52 and go shortest first; "Insert Table" scores 25; "Paste" has
    // no 'a' after its 's'.
    EXPECT_EQ(order, (std::vector<std::size_t>{3, 4, 2, 1, 0}));
    EXPECT_EQ(ranked[2].match.ranges, (ByteRanges{{0, 2}}));

    const auto groups = rank_groups("sa", {{"Insert Table"}, {"Zoom"}, {"Save"}, {"Sa"}});
    std::vector<std::size_t> group_order;
    for (const auto& g : groups) group_order.push_back(g.index);
    EXPECT_EQ(group_order, (std::vector<std::size_t>{2, 3, 0}))
        << "best score first, ties in the owner's order, no match dropped";
}

}  // namespace
}  // namespace vorn_widgets::navigation::palette
