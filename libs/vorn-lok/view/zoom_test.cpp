// Zoom and scroll of the document view in twips, with the rounding the conversions use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vorn-lok/view/scroll.hpp"
#include "vorn-lok/view/zoom.hpp"

using namespace vorn_lok::view;
using vorn_lok::client::TwipRect;

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// A letter page (12240 × 15840 twips) at x 0 in a 1000 × 700 pixel view at the window's origin.
struct Fixture {
    // Must stay declared before `place`, which refers to it: zoom_about and the scroll methods
    // write through the place, and the tests read the result here.
    ViewGeometry geometry;
    ViewPlace place{geometry, {0, 0, 1000, 700}, 12240, 15840, false};
};

TEST(ViewZoom, StepsAlongTheLadderWithItsTolerance) {
    struct Case {
        float from;
        bool up;
        float want;
    };
    // The tolerance decides two cases: 0.9995 is close enough to 1 to go on to 1.25, and 3.0005
    // close enough to 3 to go down to 2. Values outside the ladder, 5 and 0.1, end at its ends.
    const Case cases[] = {
        {1, true, 1.25f}, {0.67f, true, 0.8f},   {0.9995f, true, 1.25f}, {4, true, 4},
        {1, false, 0.8f}, {0.25f, false, 0.25f}, {3.0005f, false, 2},    {0.1f, false, 0.25f},
        {5, true, 4},     {0.26f, false, 0.25f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(zoom_rung(c.from, c.up), c.want) << c.from << " up " << c.up;
}

TEST(ViewZoom, PixelsBecomeTwipsRoundedHalfAwayAndSaturated) {
    struct Case {
        float pixels;
        float zoom;
        std::int32_t want;
    };
    // A pixel is 15 twips divided by the zoom, so 100 pixels at zoom 2 are 750. A division by zoom
    // 0 gives infinity, which saturates, while NaN becomes 0.
    const Case cases[] = {
        {1, 1, 15},       {0.1f, 1, 2},                         // 1.5 twips round up
        {-0.1f, 1, -2},                                         // and down, away from zero
        {100, 2, 750},    {1e9f, 1, kMax},                      // above 2,147,483,520
        {-1e9f, 1, kMin}, {std::nanf(""), 1, 0}, {1, 0, kMax},  // infinity
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixels_to_twips(c.pixels, c.zoom), c.want) << c.pixels << " at " << c.zoom;
    // This is the largest float below 2^31, so it must come through exactly and not as the
    // saturated maximum.
    EXPECT_EQ(round_saturated(2147483520.0f), 2147483520);
}

TEST(ViewZoom, SetZoomClampsAndIgnoresChangesBelowTheThreshold) {
    struct Case {
        float from;
        float to;
        float want;
        bool changed;
    };
    // 1.00005 is only 0.00005 away from 1, under the threshold of 0.0001, so the old zoom stays
    // and no change is reported.
    const Case cases[] = {
        {1, 5, 4, true},  {1, 0.1f, 0.25f, true}, {1, 1.00005f, 1, false},
        {1, 1, 1, false}, {1, 1.5f, 1.5f, true},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, because zoom_about leaves its zoom and scroll in the
        // geometry.
        Fixture f;
        f.geometry.zoom = c.from;
        EXPECT_EQ(zoom_about(f.place, std::nullopt, c.to, {}), c.changed) << c.to;
        EXPECT_FLOAT_EQ(f.geometry.zoom, c.want) << c.to;
    }
}

TEST(ViewZoom, TheSameZoomStillAppliesTheScrollRule) {
    Fixture f;
    f.geometry.scroll_y = 900000;  // far past the end of the page
    EXPECT_FALSE(zoom_about(f.place, std::nullopt, 1, {}));
    // The view is 700 pixels × 15 = 10500 twips high, so the last scroll that still fills it is
    // 5340, even though the call reported no change.
    EXPECT_EQ(f.geometry.scroll_y, 15840 - 10500);
}

TEST(ViewZoom, ZoomKeepsTheDocumentPointUnderThePointer) {
    Fixture f;
    // The page is made long so that clamping the scroll does not move the point: at zoom 2 the
    // scroll becomes 32100, past the end of the fixture's own 15840.
    f.place.doc_height = 200000;
    f.geometry.scroll_y = 30000;
    // The origin in the geometry and the viewport's corner must agree, since the conversions read
    // the one and zoom_about the other.
    f.geometry.origin_x = f.place.viewport.x = 40;
    f.geometry.origin_y = f.place.viewport.y = 20;
    // The page is 816 pixels wide in a view of 1000, so the margin is 92 at zoom 1. It must be set
    // before the first reading of the point; zoom_about sets it again for the new zoom, where it
    // is 0.
    f.geometry.centring_x = f.place.margin_x_at(1);
    ViewPoint pointer{600, 300};
    auto before = f.place.view_point_at(pointer);
    ASSERT_TRUE(zoom_about(f.place, pointer, 2, {}));
    auto after = f.place.view_point_at(pointer);
    // A pixel at zoom 2 is 7.5 twips, which 8 rounds up.
    EXPECT_NEAR(after.first, before.first, 8);  // within a pixel at the new zoom
    EXPECT_NEAR(after.second, before.second, 8);
}

TEST(ViewZoom, ZoomingInAboutTheCentreNeverScrollsTheFirstPageOutToTheLeft) {
    Fixture f;
    f.place.viewport.width = 816;  // the page fills the view at zoom 1
    const TwipRect pages[] = {{285, 285, 11670, 15270}};
    for (float z : {1.25f, 1.5f, 2.0f, 4.0f}) {
        // Only the scroll is reset; the zoom carries over from one step to the next. From 1 to
        // 1.25 the centre, 408 pixels, goes from 6120 to 4896 twips, so without the page's edge as
        // a limit the scroll would be 1224.
        f.geometry.scroll_x = 0;
        zoom_about(f.place, std::nullopt, z, pages);
        EXPECT_LE(f.geometry.scroll_x, 285) << z;
    }
}

TEST(ViewScroll, NarrowDocumentsAreCentredAndSpreadsheetsAreNot) {
    ViewGeometry g;
    ViewPlace text{g, {0, 0, 1000, 700}, 9000, 5000, false};
    // 9000 twips are 600 pixels at zoom 1, which leaves 400 of the 1000 to share between two
    // sides. At zoom 2 they are 1200 pixels and no margin is left.
    EXPECT_FLOAT_EQ(text.margin_x_at(1), 200);
    EXPECT_FLOAT_EQ(text.margin_x_at(2), 0);  // wider than the view
    ViewPlace sheet{g, {0, 0, 1000, 700}, 9000, 5000, true};
    EXPECT_FLOAT_EQ(sheet.margin_x_at(1), 0);
    // A negative document size must not turn into a negative scroll range.
    ViewPlace negative{g, {0, 0, 1000, 700}, -50, -50, false};
    EXPECT_EQ(negative.scroll_extent(), (std::pair<std::int32_t, std::int32_t>{0, 0}));
}

TEST(ViewScroll, PointsScrolledOffStickToTheViewsEdge) {
    ViewGeometry g;
    g.zoom = 1.5f;
    g.scroll_x = 400;
    g.centring_x = 30;
    g.origin_x = 100;
    ViewPlace p{g, {100, 0, 1000, 700}, 12240, 15840, false};
    // At zoom 1.5 a pixel is 10 twips, so 600 twips past the scroll are 60 pixels, to which the
    // margin of 30 and the origin of 100 are added: 190.
    EXPECT_FLOAT_EQ(p.window_point_of(1000, 0).x, 600 * 1.5f / 15 + 30 + 100);
    EXPECT_FLOAT_EQ(p.window_point_of(100, 0).x, 130);
    EXPECT_FLOAT_EQ(p.window_point_of(-150, 0).x, -15 + 130);  // left of the document: not scrolled
    // The rectangle runs from 100 to 700 and the scroll stands at 400, so only its last 300 twips,
    // 30 pixels, are left to show.
    ViewRect cut = p.window_rect_of({100, 0, 600, 10});
    EXPECT_FLOAT_EQ(cut.x, 130);
    EXPECT_FLOAT_EQ(cut.width, 300 * 1.5f / 15);
    EXPECT_FLOAT_EQ(p.window_rect_of({0, 0, 300, 10}).width, 0);  // wholly off: collapsed at the edge
}

TEST(ViewScroll, WindowPointsAndViewPointsMeet) {
    ViewGeometry g;
    g.zoom = 1.25f;
    g.scroll_x = 1200;
    g.scroll_y = 4000;
    g.centring_x = 10;
    g.origin_x = 50;
    g.origin_y = 20;
    ViewPlace p{g, {50, 20, 1000, 700}, 12240, 15840, false};
    struct Case {
        ViewPoint at;
        std::pair<std::int32_t, std::int32_t> want;
    };
    const Case cases[] = {
        {{60, 20}, {1200, 4000}},  // the view's top-left document point
        {{72, 32}, {1344, 4144}},  // 12 pixels on at 12 twips a pixel
        {{59, 19}, {-12, -12}},    // left of and above the document: not scrolled
    };
    for (const Case& c : cases) EXPECT_EQ(p.view_point_at(c.at), c.want) << c.at.x << "," << c.at.y;
    // The way back from the second case: document point and window point must be exact inverses
    // inside the view.
    ViewPoint back = p.window_point_of(1344, 4144);
    EXPECT_FLOAT_EQ(back.x, 72);
    EXPECT_FLOAT_EQ(back.y, 32);
}

TEST(ViewScroll, ScrollIntoViewMovesTheLeastDistance) {
    struct Case {
        std::string name;
        TwipRect rect;
        std::int32_t from_y;
        std::int32_t want_x;
        std::int32_t want_y;
    };
    // The view shows 15000 × 10500 twips of a 40000 × 90000 document.
    const Case cases[] = {
        {"already shown", {1000, 20000, 100, 300}, 15000, 0, 15000},
        {"below: its bottom meets the view's", {1000, 30000, 100, 300}, 15000, 0, 30300 - 10500},
        {"above: its top meets the view's", {1000, 2000, 100, 300}, 15000, 0, 2000},
        {"right of the view", {20000, 15000, 100, 300}, 15000, 20100 - 15000, 15000},
        {"taller than the view and partly shown keeps the scroll", {0, 10000, 10, 30000}, 15000, 0, 15000},
        {"a negative start leaves the axis", {-5, -5, 10, 10}, 15000, 0, 15000},
        {"past the end is clamped", {0, 89990, 10, 10}, 0, 0, 90000 - 10500},
    };
    // The scroll starts at x 0 in each case, so a want_x of 0 means that the horizontal axis was
    // left alone.
    for (const Case& c : cases) {
        ViewGeometry g;
        g.scroll_y = c.from_y;
        ViewPlace p{g, {0, 0, 1000, 700}, 40000, 90000, false};
        p.scroll_into_view(c.rect);
        EXPECT_EQ(g.scroll_x, c.want_x) << c.name;
        EXPECT_EQ(g.scroll_y, c.want_y) << c.name;
    }
}

TEST(ViewScroll, MenuAnchorIsTheCursorAtLeastOneTwipWide) {
    ViewGeometry g;
    g.zoom = 1.5f;
    ViewPlace p{g, {0, 0, 1000, 700}, 12240, 15840, false};
    EXPECT_FALSE(p.menu_anchor(std::nullopt));
    auto anchor = p.menu_anchor(TwipRect{1500, 3000, 0, 300});
    ASSERT_TRUE(anchor);
    // The cursor has no width, so one twip is used, which is 0.1 pixel at 10 twips a pixel. The
    // 150 twips of the last check are wide enough to be kept as they are.
    EXPECT_FLOAT_EQ(anchor->width, 0.1f);
    EXPECT_FLOAT_EQ(anchor->x, 150);
    EXPECT_FLOAT_EQ(anchor->height, 30);
    EXPECT_FLOAT_EQ(p.menu_anchor(TwipRect{0, 0, 150, 10})->width, 15);
}

}  // namespace
