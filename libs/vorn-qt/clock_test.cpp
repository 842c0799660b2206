/*
 * Checks the virtual clock's order of callbacks with a log of ids and times, and the motion curves
 * against values worked out by hand.
 */
#include "vorn-qt/clock.hpp"

#include <gtest/gtest.h>

#include <QObject>

using namespace std::chrono_literals;

TEST(VirtualClock, RunsDueCallbacksInOrderAndSkipsGoneContexts) {
    vorn_qt::VirtualClock clock;
    QObject keep;
    auto* gone = new QObject;
    std::vector<std::pair<int, long long>> ran;
    clock.after(10ms, &keep, [&] {
        ran.push_back({1, clock.now().count()});
        // Scheduled at 10 ms for 5 ms later, so due at 15 ms: past the first advance to 14 ms, and
        // run by the second, which ends exactly there.
        clock.after(5ms, &keep, [&] { ran.push_back({3, clock.now().count()}); });
    });
    clock.after(12ms, &keep, [&] { ran.push_back({2, clock.now().count()}); });
    clock.after(11ms, gone, [&] { ran.push_back({99, 0}); });
    delete gone;
    clock.advance(14ms);
    EXPECT_EQ(ran, (std::vector<std::pair<int, long long>>{{1, 10'000'000}, {2, 12'000'000}}));
    clock.advance(1ms);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[2], (std::pair<int, long long>{3, 15'000'000}));
    // The timer of the deleted context is gone too: it was removed when it fell due, without its
    // callback.
    EXPECT_EQ(clock.waiting(), 0u);
}

TEST(Motion, EasingAndSpring) {
    using namespace vorn_qt::motion;
    EXPECT_FLOAT_EQ(progress(140ms, 280ms), 0.5f);
    EXPECT_FLOAT_EQ(progress(400ms, 280ms), 1.0f);
    EXPECT_FLOAT_EQ(progress(1ms, 0ms), 1.0f);
    EXPECT_FLOAT_EQ(ease_out_cubic(0.5f), 0.875f);
    EXPECT_FLOAT_EQ(ease_in_out_cubic(0.25f), 0.0625f);
    EXPECT_FLOAT_EQ(ease_in_out_cubic(0.75f), 0.9375f);
    EXPECT_FLOAT_EQ(ease_in_out_cubic(1.0f), 1.0f);
    EXPECT_NEAR(spring(0.0f), 0.0f, 1e-6);
    EXPECT_EQ(spring(1.0f), 1.0f);
    // Samples the curve in steps of 0.001 to find its highest point, which lies above 1 because
    // the spring overshoots.
    float peak = 0, at = 0;
    for (int i = 0; i < 1000; ++i) {
        float t = i / 1000.0f;
        if (spring(t) > peak) peak = spring(t), at = t;
    }
    EXPECT_NEAR(peak, 1.028f, 0.002f);
    EXPECT_NEAR(at, 0.52f, 0.02f);
    EXPECT_FLOAT_EQ(lerp(10, 20, 0.25f), 12.5f);
}
