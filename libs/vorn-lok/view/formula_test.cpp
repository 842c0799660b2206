// The formula hints of a sheet cell: the completion rows of the engine's function candidates and the usage
// hint of the function being typed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vorn-lok/view/formula.hpp"

using namespace vorn_lok::view;

namespace {

TEST(ViewFormula, CandidatesBecomeRowsInTheMenusOrderWithSignatureAndDescription) {
    const std::vector<CalcFunction> candidates = {
        {"SUMIF", "SUMIF(Range; Criteria)", "Adds the cells that meet a criterion."},
        {"SUM", "SUM(Number 1; Number 2)", "Adds."},
        {"AVERAGE", "AVERAGE(Number 1)", "The mean."},
        {"MAX", "MAX(Number 1)", "The largest."},
    };
    std::vector<hints::CompletionRow> rows = completion_rows(candidates);
    // Shortest name first; SUM before MAX as the engine listed them.
    std::vector<hints::CompletionItem> want = {
        {"SUM", "SUM(Number 1; Number 2)", "Adds.", hints::CompletionKind::Function},
        {"MAX", "MAX(Number 1)", "The largest.", hints::CompletionKind::Function},
        {"SUMIF", "SUMIF(Range; Criteria)", "Adds the cells that meet a criterion.",
         hints::CompletionKind::Function},
        {"AVERAGE", "AVERAGE(Number 1)", "The mean.", hints::CompletionKind::Function},
    };
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rows[i].item, want[i]) << i;
        EXPECT_TRUE(rows[i].ranges.empty()) << i;  // nothing typed to mark
    }
    EXPECT_TRUE(completion_rows({}).empty());
}

TEST(ViewFormula, UsageTextsBecomeASignatureWithItsActiveParameter) {
    struct Case {
        const char* usage;
        std::optional<hints::Signature> want;
    };
    const Case cases[] = {
        {"SUM(\u25BANumber 1; Number 2; ...) : Returns the sum of all arguments.",
         hints::Signature{"SUM(Number 1; Number 2; ...)", {{4, 12}}, "Returns the sum of all arguments."}},
        {"SUM(Number 1; \u25BANumber 2)",
         hints::Signature{"SUM(Number 1; Number 2)", {{14, 22}}, std::nullopt}},
        {"IF(Test, \u25BAThen", hints::Signature{"IF(Test, Then", {{9, 13}}, std::nullopt}},  // to the end
        {"PI(\u25BA)", hints::Signature{"PI()", {{3, 3}}, std::nullopt}},
        // Markers after the first are taken out of the label too.
        {"F(\u25BAa, \u25BAb)", hints::Signature{"F(a, b)", {{2, 3}}, std::nullopt}},
        {"SUM(Number 1) : no marker", std::nullopt},
        {"", std::nullopt},
        // A marker only in the description is no signature.
        {"SUM(a) : \u25BA", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_function_usage(c.usage), c.want) << c.usage;
}

}  // namespace
