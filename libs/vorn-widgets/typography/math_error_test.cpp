/*
 * Checks the error text with and without a position, one table row per case. Position 0 must still
 * be printed, since presence counts and not the value, and an empty message keeps the separator in
 * front of "at".
 */
#include "vorn-widgets/typography/math_error.hpp"

#include <gtest/gtest.h>

namespace vorn_widgets::typography::math {
namespace {

TEST(TypesetError, readsAsTheMessageFollowedByTheParsersPositionWhenThereIsOne) {
    struct Case {
        TypesetError error;
        const char* text;
    };
    for (const Case& c :
         {Case{{"unknown command \\fracc", 7}, "unknown command \\fracc at 7"},
          Case{{"missing close brace", 0}, "missing close brace at 0"},
          Case{{"rasterising failed", std::nullopt}, "rasterising failed"}, Case{{"", 3}, " at 3"}})
        EXPECT_EQ(c.error.text(), c.text);
}

}  // namespace
}  // namespace vorn_widgets::typography::math
