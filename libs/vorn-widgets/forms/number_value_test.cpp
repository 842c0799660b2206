// Reading, rounding and clamping numbers as the number input does.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vorn-widgets/forms/number_value.hpp"

using namespace vorn_widgets::forms;

// The optionals are compared whole, so a row fails on a wrong number as well as on text that reads
// when it should not.
TEST(NumberRules, readsGroupedSignedAndPaddedNumbersAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<double> read;
    };
    // The refusals take different routes: "1.2.3" and "12a" stop before the end of the text,
    // "1e999" is out of range for a double, and "inf" and "nan" parse but are not finite.
    const Case cases[] = {
        {"1,234.5", 1234.5},
        {"\u22125", -5.0},
        {"-5", -5.0},
        {" 7 ", 7.0},
        // A comma is always a group separator, so a comma written as a decimal point joins the digits.
        {"1,5", 15.0},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"12a", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_number(c.text), c.read) << '"' << c.text << '"';
}

TEST(NumberRules, fitsToTheDecimalsAndTheBoundsThatHoldThem) {
    constexpr double lowest = std::numeric_limits<double>::lowest(),
                     highest = std::numeric_limits<double>::max();
    struct Case {
        double value, min, max;
        unsigned precision;
        double fitted;
    };
    // The bounds are fitted too: 0.31 × 10 = 3.1 rounds up to 4, so the lower bound becomes 0.4,
    // and 4.99 × 10 = 49.9 rounds down to 49, so the upper one becomes 4.9.
    const Case cases[] = {
        {12.34, lowest, highest, 1, 12.3},
        {12.35, lowest, highest, 1, 12.4},  // half away from zero
        {-2.5, lowest, highest, 0, -3},
        {1234.567, lowest, highest, 2, 1234.57},  // the default range clamps nothing
        {1234, 0, 99.99, 2, 99.99},
        {0, 0.3, 1, 1, 0.3},  // 0.3 × 10 counts as whole
        {0, 0.31, 1, 1, 0.4},
        {5, 0, 4.99, 1, 4.9},
        {-7, -5, 1000, 0, -5},
    };
    // Exact equality holds because the fit divides a whole number by a power of ten, which gives
    // the same double as the literal.
    for (const auto& c : cases)
        EXPECT_EQ(fit_value(c.value, c.min, c.max, c.precision), c.fitted)
            << c.value << " in " << c.min << ".." << c.max << " with " << c.precision;
}

TEST(NumberRules, writesNegativesWithTheMinusSignAndGroupsThousands) {
    EXPECT_EQ(number_text(-5, 1), "\u22125.0");
    EXPECT_EQ(number_text(1234.5, 1), "1,234.5");
    // A negative that rounds to zero loses its sign.
    EXPECT_EQ(number_text(-0.04, 1), "0.0");
}

TEST(NumberRulesDeath, aRangeWithoutANumberOfThatPrecisionStopsAtTheFirstFit) {
    EXPECT_EQ(precision_bounds(0.11, 0.19, 2), (std::pair{0.11, 0.19}));
    // With one decimal, 1.1 rounds up to 2 and 1.9 down to 1, so the bounds cross at 0.2 and 0.1;
    // with two decimals, 11 to 19 stay in order.
    EXPECT_DEATH(fit_value(0.15, 0.11, 0.19, 1), "no 1-place number lies in 0.11..=0.19");
}
