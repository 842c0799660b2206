/*
 * Checks the ranking of completion items with no widget involved. Plain labels go in and come out
 * in ranked order, so most expectations are simple lists. The matched bytes are compared with what
 * the fuzzy matcher itself returns for the same label.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vorn-widgets/editor/completion.hpp"
#include "vorn-widgets/navigation/palette/fuzzy_match.hpp"

namespace vorn_widgets::editor::hints {
namespace {

std::vector<CompletionItem> named(const std::vector<std::string>& labels) {
    std::vector<CompletionItem> items;
    for (const auto& l : labels) items.push_back({l, std::nullopt, std::nullopt, CompletionKind::Function});
    return items;
}

std::vector<std::string> labels_of(const std::vector<CompletionRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.item.label);
    return out;
}

TEST(CompletionRanking, OrdersByScoreThenLabelLengthThenHostOrder) {
    struct Case {
        std::string query;
        std::vector<std::string> items;
        std::vector<std::string> rows;
    };
    // A blank query gives every label the same score, so length decides: SUM and MAX (3) keep the
    // host's order, then come SUMIF (5) and AVERAGE (7). For "av", MAX drops out for want of a V
    // and AVEDEV (6) beats AVERAGE (7).
    const std::vector<Case> cases = {
        {"", {"SUMIF", "SUM", "AVERAGE", "MAX"}, {"SUM", "MAX", "SUMIF", "AVERAGE"}},
        {"  ", {"SUMIF", "SUM", "AVERAGE", "MAX"}, {"SUM", "MAX", "SUMIF", "AVERAGE"}},
        {"sm", {"SUMIF", "SUM", "MAX"}, {"SUM", "SUMIF"}},
        {"av", {"MAX", "AVERAGE", "AVEDEV"}, {"AVEDEV", "AVERAGE"}},
        {"qqq", {"SUMIF", "SUM"}, {}},
        {"x", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labels_of(sorted_items(named(c.items), c.query)), c.rows) << '"' << c.query << '"';
}

TEST(CompletionRanking, EqualScoresGoToTheShorterLabelWithTheSameMatchedBytes) {
    const auto sum = navigation::palette::fuzzy_match("sm", "SUM");
    const auto sumif = navigation::palette::fuzzy_match("sm", "SUMIF");
    ASSERT_TRUE(sum && sumif);
    EXPECT_EQ(sum->score, 45);
    EXPECT_EQ(sumif->score, 45);

    // The longer label is passed first, so only the length rule can bring SUM to the front.
    const auto rows = sorted_items(named({"SUMIF", "SUM"}), "sm");
    ASSERT_EQ(labels_of(rows), (std::vector<std::string>{"SUM", "SUMIF"}));
    EXPECT_EQ(rows[0].ranges, sum->ranges);
    // S and M stand at bytes 0 and 2 in both labels, so the ranges are equal.
    EXPECT_EQ(rows[1].ranges, sum->ranges);
}

TEST(CompletionRanking, AnEmptyQueryMarksNothingAndKeepsTheItemWhole) {
    const CompletionItem item{"SUM", "number1; number2", "Adds its arguments.", CompletionKind::Function};
    const auto rows = sorted_items({item}, "");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].ranges.empty());
    EXPECT_EQ(rows[0].item, item);
}

}  // namespace
}  // namespace vorn_widgets::editor::hints
