/*
 * Checks how two numbers line up into digit columns, how zero padding treats a minus sign, and how
 * the animated widget moves between values. The column and padding tests run tables of cases
 * through free functions. The widget tests step a test clock with advance(), so the progress they
 * expect is exact.
 */
#include "vorn-widgets/typography/rolling.hpp"

#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::typography {
namespace {

using namespace std::chrono_literals;

// Writes a digit column as from>to and any other as its quoted character, so a whole row compares
// as one string.
std::string describe(const std::vector<RollColumn>& cols) {
    std::string out;
    for (const auto& c : cols) {
        if (out.size()) out += " ";
        out += c.digit ? std::to_string(c.from) + ">" + std::to_string(c.to)
                       : "'" + QString::fromStdU32String(std::u32string(1, c.shown)).toStdString() + "'";
    }
    return out;
}

TEST(RollingNumber, digitColumnsRollFromTheOldDigitAtTheSamePlace) {
    struct Case {
        double from, to;
        std::size_t decimals, width;
        const char* columns;
    };
    // Places pair up from the right. From -5 to 5 at width 3 the texts are −05 and 005, so the
    // minus sign's place becomes a digit column that starts at 0.
    for (const Case& c :
         {Case{9, 10, 0, 0, "0>1 9>0"}, Case{1234.5, 999.0, 1, 0, "' ' ' ' 2>9 3>9 4>9 '.' 5>0"},
          Case{-5, 5, 0, 3, "0>0 0>0 5>5"}, Case{5, 5, 0, 0, "5>5"}}) {
        EXPECT_EQ(describe(roll_columns(c.from, c.to, c.decimals, c.width)), c.columns)
            << c.from << "→" << c.to;
    }
}

TEST(RollingNumber, zeroPaddingKeepsTheMinusInFront) {
    struct Case {
        const char* text;
        std::size_t width;
        const char* padded;
    };
    // Width counts characters, not bytes: −5 is already four bytes in UTF-8, yet it still gets a
    // zero at width 3.
    for (const Case& c : {Case{"\u22125", 3, "\u221205"}, Case{"7", 3, "007"}, Case{"1234", 2, "1234"},
                          Case{"\u22125", 0, "\u22125"}, Case{"", 2, "00"}}) {
        EXPECT_EQ(zero_pad(c.text, c.width), c.padded) << c.text << " " << c.width;
    }
    EXPECT_DEATH(zero_pad("1", 65536), "Formatting argument out of range");
}

class AnimatedNumberTest : public test::KitTest {};

TEST_F(AnimatedNumberTest, theFirstValueShowsAtOnceAndAChangeCountsWithEaseOut) {
    AnimatedNumber n("zoom", 100, 0, 0);
    n.set_counting(true);
    EXPECT_EQ(n.text_now(), "100");
    EXPECT_EQ(n.change().generation, 0u);
    n.set_value(200);
    EXPECT_EQ(n.text_now(), "100");
    advance(320ms);
    EXPECT_EQ(n.text_now(), "188");  // 100 + 100 × 0.875, rounded
    advance(320ms);
    EXPECT_EQ(n.text_now(), "200");
}

TEST_F(AnimatedNumberTest, onlyADifferentBitPatternIsAChange) {
    AnimatedNumber n("n", 0.0, 0, 0);
    n.set_value(0.0);
    EXPECT_EQ(n.change().generation, 0u);
    // 0.0 == -0.0 holds, so comparing the values with == would miss this change.
    n.set_value(-0.0);
    EXPECT_EQ(n.change().generation, 1u);
    EXPECT_EQ(n.text_now(), "0");
}

TEST_F(AnimatedNumberTest, rollingColumnsMoveWithTheEasedProgressAndReducedMotionEndsAtOnce) {
    AnimatedNumber n("n", 9, 0, 0);
    n.set_value(10);
    auto cols = n.columns();
    advance(320ms);
    // A column holds just its two digits and roll() applies the progress of the moment, so columns
    // taken before the clock moved still serve: 9 - 7.875 = 1.125.
    EXPECT_FLOAT_EQ(n.roll(cols[1]), 9 - 9 * 0.875f);  // backwards through the strip
    theme::Theme::global().reduced_motion = true;
    n.set_value(11);
    advance(1ms);
    cols = n.columns();
    EXPECT_FLOAT_EQ(n.roll(cols[1]), 1.0f);
}

}  // namespace
}  // namespace vorn_widgets::typography
