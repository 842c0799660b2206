#include "vorn-widgets/motion/progress.hpp"

#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::motion {
namespace {

using namespace std::chrono_literals;

std::vector<float> primaries(float v, unsigned n) {
    std::vector<float> out;
    for (const auto& f : progress_segments(v, std::nullopt, n, 0, n)) out.push_back(f.primary);
    return out;
}

TEST(ProgressSegments, eachSegmentTakesItsShareOfTheValueClamped) {
    struct Case {
        float value;
        unsigned n;
        std::vector<float> fills;
    };
    for (const Case& c : {Case{0.6f, 4, {1, 1, 0.4f, 0}}, Case{0.3f, 1, {0.3f}}, Case{0.5f, 0, {}},
                          Case{1.7f, 3, {1, 1, 1}}, Case{-0.2f, 3, {0, 0, 0}}, Case{0.0f, 2, {0, 0}}}) {
        const auto got = primaries(c.value, c.n);
        ASSERT_EQ(got.size(), c.fills.size()) << c.value;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.fills[i], 1e-5) << c.value << " " << i;
    }
}

TEST(ProgressSegments, theSecondaryValueHasItsOwnFractionsAndTheRangeSelectsSegments) {
    const auto fills = progress_segments(0.25f, 0.6f, 4, 1, 3);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_FLOAT_EQ(fills[0].primary, 0.0f);
    EXPECT_FLOAT_EQ(*fills[0].secondary, 1.0f);
    EXPECT_NEAR(*fills[1].secondary, 0.4f, 1e-5);
}

class ProgressBarTest : public test::KitTest {};

TEST_F(ProgressBarTest, theFirstValueShowsAtOnceAndChangesGlideFromThePreviousTarget) {
    ProgressBar bar("bar");
    bar.set_value(0.4f);
    EXPECT_EQ(bar.glide().count, 0u);
    EXPECT_FLOAT_EQ(bar.shown(), 0.4f);
    bar.set_value(0.7f);
    advance(200ms);
    EXPECT_FLOAT_EQ(bar.shown(), 0.7f);
    bar.set_value(0.9f);
    EXPECT_FLOAT_EQ(bar.glide().from, 0.7f);
    advance(100ms);
    EXPECT_FLOAT_EQ(bar.shown(), 0.7f + 0.875f * 0.2f);
    bar.set_value(0.5f);  // mid-glide: from the last target
    EXPECT_FLOAT_EQ(bar.glide().from, 0.9f);
    EXPECT_EQ(bar.glide().count, 3u);
}

TEST_F(ProgressBarTest, aValueOutsideZeroToOneStops) {
    ProgressBar bar("bar");
    EXPECT_DEATH(bar.set_value(1.5f), "progress 1.5 is not 0..=1");
}

}  // namespace
}  // namespace vorn_widgets::motion
