/*
 * Checks the segment arithmetic as plain numbers, then the bar and the animation under a clock
 * that the tests move by hand. advance() moves that time, so values in the middle of a glide or
 * sweep can be compared with worked-out numbers. clock_.waiting() shows whether a frame is still
 * scheduled, which is how the tests tell a bar that has come to rest from one that keeps
 * repainting. The reduced-motion cases set the flag in the global theme before they build the
 * widget.
 */
#include "vorn-widgets/motion/progress.hpp"

#include <QAccessible>
#include <QWidget>

#include <vector>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/motion/animation.hpp"

namespace vorn_widgets::motion {
namespace {

using namespace std::chrono_literals;

// Asks for the full range 0 to n without a secondary value, leaving one primary fraction per
// segment.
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
    // Besides plain shares, the cases cover no segments at all and values outside 0 to 1, which
    // the builder clamps per segment although set_value refuses them.
    for (const Case& c : {Case{0.6f, 4, {1, 1, 0.4f, 0}}, Case{0.3f, 1, {0.3f}}, Case{0.5f, 0, {}},
                          Case{1.7f, 3, {1, 1, 1}}, Case{-0.2f, 3, {0, 0, 0}}, Case{0.0f, 2, {0, 0}}}) {
        const auto got = primaries(c.value, c.n);
        ASSERT_EQ(got.size(), c.fills.size()) << c.value;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.fills[i], 1e-5) << c.value << " " << i;
    }
}

TEST(ProgressSegments, theSecondaryValueHasItsOwnFractionsAndTheRangeSelectsSegments) {
    // Segments 1 and 2 of 4: the value reaches 0.25 × 4 = 1, the start of segment 1, so that one
    // is empty. The secondary value reaches 2.4, which fills segment 1 and 0.4 of segment 2.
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
    // Half of the 200 ms has passed, where cubic ease-out gives 1 − 0.5³ = 0.875 of the way from
    // 0.7 to 0.9.
    EXPECT_FLOAT_EQ(bar.shown(), 0.7f + 0.875f * 0.2f);
    bar.set_value(0.5f);  // mid-glide: from the last target
    EXPECT_FLOAT_EQ(bar.glide().from, 0.9f);
    // Four values were set, but the first one counts as no change.
    EXPECT_EQ(bar.glide().count, 3u);
}

TEST_F(ProgressBarTest, aValueOutsideZeroToOneStops) {
    ProgressBar bar("bar");
    // The death test runs the statement in a child process and matches the message it prints as it
    // stops.
    EXPECT_DEATH(bar.set_value(1.5f), "progress 1.5 is not 0..=1");
}

TEST_F(ProgressBarTest, anIndeterminateBarSweepsInFromOffTheLeftAndOutPastTheRightOnceAPeriod) {
    ProgressBar bar("bar");
    ASSERT_TRUE(bar.indeterminate());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&bar)->role(), QAccessible::ProgressBar);
    bar.show();
    struct Case {
        std::chrono::milliseconds at;
        float left;
    };
    // Cubic ease in and out over 1.28 s: left = 1.3 × eased − 0.3.
    for (const Case& c : {Case{0ms, -0.3f}, Case{320ms, 1.3f * 0.0625f - 0.3f}, Case{320ms, 0.35f},
                          Case{320ms, 1.3f * 0.9375f - 0.3f}, Case{319ms, 1.0f}, Case{1ms, -0.3f}}) {
        // The times are steps, not positions: they add up to 0, 320, 640, 960, 1279 and 1280 ms.
        // The right end is read 1 ms early because at 1280 ms the remainder is 0 and the edge is
        // back at −0.3.
        advance(c.at);
        EXPECT_NEAR(bar.sweep_left(), c.left, 2e-3) << c.at.count();
    }
    EXPECT_GT(clock_.waiting(), 0u);
}

TEST_F(ProgressBarTest, aValueEndsTheSweepAndItsFrames) {
    ProgressBar bar("bar");
    bar.show();
    // The bar is already shown, so a sweep frame is pending when the value arrives. That frame
    // finds the bar determinate and schedules no other.
    bar.set_value(0.5f);
    EXPECT_FALSE(bar.indeterminate());
    advance(400ms);
    EXPECT_EQ(clock_.waiting(), 0u);
    EXPECT_FLOAT_EQ(bar.shown(), 0.5f);
}

TEST_F(ProgressBarTest, underReducedMotionTheSweepStandsStillFrom35To65Percent) {
    theme::Theme::global().reduced_motion = true;
    ProgressBar bar("bar");
    // At 100 px wide, an x coordinate is also a percentage of the track.
    bar.resize(100, ProgressBar::height);
    bar.show();
    EXPECT_EQ(clock_.waiting(), 0u);
    advance(640ms);
    EXPECT_FLOAT_EQ(bar.sweep_left(), 0.35f);
    const QImage img = bar.grab().toImage();
    const QColor fg = theme::Theme::global().palette.fg.qcolor();
    const QColor track = theme::Theme::global().palette.border.qcolor();
    // The samples keep clear of 35 and 65, where the segment's rounded ends blend with the track.
    for (int x : {40, 50, 60}) EXPECT_EQ(img.pixelColor(x, 1).rgb(), fg.rgb()) << x;
    for (int x : {20, 30, 70, 80}) EXPECT_EQ(img.pixelColor(x, 1).rgb(), track.rgb()) << x;
}

class AnimationTest : public test::KitTest {};

TEST_F(AnimationTest, aFirstFrameThatOutlastsTheAnimationIsFollowedByItsEnd) {
    // On a loaded machine one frame can take longer than the whole animation, and reduced motion's 1 ms
    // nearly always does: the value drawn must not be left on screen.
    struct Case {
        bool reduced_motion;
        std::chrono::milliseconds frame_takes;
    };
    for (const Case& c : {Case{false, 300ms}, Case{true, 2ms}}) {
        theme::Theme::global().reduced_motion = c.reduced_motion;
        QWidget widget;
        std::vector<float> frames;
        Animation fade(&widget, 200ms, vorn_qt::motion::ease_out_cubic, [&](float p) {
            frames.push_back(p);
            // Moving the clock from inside the first callback plays a frame that takes longer than
            // the animation: 300 ms against 200 ms, or 2 ms against 1 ms.
            if (frames.size() == 1) clock_.advance(c.frame_takes);
        });
        fade.start();
        advance(16ms);
        ASSERT_FALSE(frames.empty()) << c.reduced_motion;
        EXPECT_FLOAT_EQ(frames.front(), 0.0f) << c.reduced_motion;
        EXPECT_FLOAT_EQ(frames.back(), 1.0f) << c.reduced_motion;
        EXPECT_FALSE(fade.running()) << c.reduced_motion;
    }
}

}  // namespace
}  // namespace vorn_widgets::motion
