/*
 * Drives a Slide by hand with made-up positions instead of real widgets, and reads the captured
 * log to count the complaints about missing keys. Several tests mark once before they measure,
 * since the first mark creates the slots that the measurements go into.
 */
#include "vorn-widgets/motion/slide.hpp"

#include <gtest/gtest.h>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_widgets::motion {
namespace {

namespace capture = vorn_platform::logging::capture_log;

class SlideTest : public ::testing::Test {
  protected:
    void SetUp() override {
        capture::capture();
        // Records left by an earlier test would be counted by missing_lines().
        capture::clear();
    }
    void measure(const std::vector<Span>& spans) {
        for (std::size_t i = 0; i < spans.size(); ++i)
            slide_.measure_item(i, spans[i].position, spans[i].extent);
    }
    std::size_t missing_lines() const {
        std::size_t n = 0;
        for (const auto& r : capture::records())
            if (r.message.find("nothing marked") != std::string::npos) ++n;
        return n;
    }
    Slide slide_{"seg"};
    const QStringList keys_{"a", "b", "c"};
    // The items lie end to end: 0 to 40, 40 to 90 and 90 to 120.
    const std::vector<Span> spans_{{0, 40}, {40, 50}, {90, 30}};
};

TEST_F(SlideTest, aMarkMovesFromThePreviouslyMarkedItemOnceItemsAreMeasured) {
    // Without a measurement there is no motion to return, yet the mark itself is taken and
    // counted.
    EXPECT_FALSE(slide_.mark(keys_, "a"));  // nothing measured yet
    EXPECT_EQ(slide_.generation(), 1u);
    measure(spans_);
    auto first = slide_.mark(keys_, "a");
    ASSERT_TRUE(first);
    // There was no earlier mark to come from, so the indicator starts at its own item.
    EXPECT_EQ(first->from, first->to);
    auto moved = slide_.mark(keys_, "c");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->from, (Span{0, 40}));
    EXPECT_EQ(moved->to, (Span{90, 30}));
    EXPECT_EQ(moved->generation, 2u);
    // Marking the same key again changes nothing.
    EXPECT_EQ(slide_.mark(keys_, "c")->generation, 2u);
}

TEST_F(SlideTest, aChangedNumberOfKeysForgetsEveryMeasurement) {
    measure(spans_);
    slide_.mark(keys_, "a");
    // Going from three keys to two clears the slots, so "b" is marked but has no position yet.
    EXPECT_FALSE(slide_.mark({"a", "b"}, "b"));
    slide_.measure_item(0, 0, 40);
    slide_.measure_item(1, 40, 50);
    // The previous mark was not measured in the new list: no slide, the indicator stands at its item.
    auto m = slide_.mark({"a", "b"}, "b");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->to, (Span{40, 50}));
}

TEST_F(SlideTest, positionsAreKeptRelativeToTheTrack) {
    measure(spans_);
    slide_.mark(keys_, "b");
    EXPECT_TRUE(slide_.measure_track(100));
    EXPECT_FALSE(slide_.measure_track(100));
    // Strip and items have both moved by 100, so the relative positions come out as before.
    for (std::size_t i = 0; i < spans_.size(); ++i)
        slide_.measure_item(i, spans_[i].position + 100, spans_[i].extent);
    EXPECT_FALSE(slide_.measure_item(1, 140, 50));  // settled: no change
    EXPECT_EQ(slide_.mark(keys_, "b")->to, (Span{40, 50}));
}

TEST_F(SlideTest, aMissingKeyMarksNothingAndIsLoggedOncePerCause) {
    measure(spans_);
    slide_.mark(keys_, "a");
    // The same key and list five times over are one cause and give one line.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(slide_.mark(keys_, "z"));
    EXPECT_EQ(missing_lines(), 1u);
    EXPECT_EQ(capture::records().back().message,
              "slide seg: no item z among [\"a\", \"b\", \"c\"]; nothing marked");
    // A failed mark leaves the last good one and its count in place.
    EXPECT_EQ(*slide_.marked(), "a");
    EXPECT_EQ(slide_.generation(), 1u);
    slide_.mark(keys_, "y");  // another cause
    EXPECT_EQ(missing_lines(), 2u);
    // A good mark forgets the logged cause, which is why "z" is reported a second time.
    slide_.mark(keys_, "a");
    slide_.mark(keys_, "z");  // missing again after a good mark
    EXPECT_EQ(missing_lines(), 3u);
}

}  // namespace
}  // namespace vorn_widgets::motion
