// The usage hint of the function being typed in a formula.
#include <gtest/gtest.h>

#include <optional>

#include "vorn-lok/view/formula.hpp"

using namespace vorn_lok::view;

namespace {

TEST(ViewFormula, UsageTextsBecomeASignatureWithItsActiveParameter) {
    struct Case {
        const char* usage;
        std::optional<Signature> want;
    };
    const Case cases[] = {
        {"SUM(\u25BANumber 1; Number 2; ...) : Returns the sum of all arguments.",
         Signature{"SUM(Number 1; Number 2; ...)", 4, 12, "Returns the sum of all arguments."}},
        {"SUM(Number 1; \u25BANumber 2)", Signature{"SUM(Number 1; Number 2)", 14, 22, std::nullopt}},
        {"IF(Test, \u25BAThen", Signature{"IF(Test, Then", 9, 13, std::nullopt}},  // to the end
        {"PI(\u25BA)", Signature{"PI()", 3, 3, std::nullopt}},
        // Markers after the first are taken out of the label too.
        {"F(\u25BAa, \u25BAb)", Signature{"F(a, b)", 2, 3, std::nullopt}},
        {"SUM(Number 1) : no marker", std::nullopt},
        {"", std::nullopt},
        // A marker only in the description is no signature.
        {"SUM(a) : \u25BA", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_function_usage(c.usage), c.want) << c.usage;
}

}  // namespace
