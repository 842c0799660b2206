#include "vorn-lok/sheet.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vorn_lok::sheet {
namespace {

const std::vector<SizeRun> kTenRows = {{9, 255}};

TEST(SheetRuns, EmptyListKeepsPositions) {
    for (std::int32_t p : {-5, 0, 17, 2147483647}) {
        EXPECT_EQ(to_grid_twips({}, p, 0.1), p);
        EXPECT_EQ(from_grid_twips({}, p, 0.1), p);
    }
}

TEST(SheetRuns, WholePixelRowsConvertToThemselves) {
    // 255 twips at 1/15 are exactly 17 pixels.
    for (std::int32_t p = -20; p <= 2600; p += 7) {
        EXPECT_EQ(to_grid_twips(kTenRows, p, 1.0 / 15), p) << p;
        EXPECT_EQ(from_grid_twips(kTenRows, p, 1.0 / 15), p) << p;
    }
}

TEST(SheetRuns, TruncatedPixelRowsDrift) {
    // 25.5 pixels a row are painted as 25: each row's grid span is 250 twips.
    struct Case {
        std::int32_t in, out;
    };
    for (Case c : {Case{0, 0}, Case{100, 98}, Case{255, 250}, Case{510, 500}, Case{2549, 2499},
                   Case{2550, 2500}, Case{3000, 2950}, Case{-30, -29}}) {
        EXPECT_EQ(to_grid_twips(kTenRows, c.in, 0.1), c.out) << c.in;
    }
    for (Case c : {Case{0, 0}, Case{250, 255}, Case{125, 127}, Case{2499, 2548}, Case{2500, 2550},
                   Case{2510, 2560}, Case{-10, -10}}) {
        EXPECT_EQ(from_grid_twips(kTenRows, c.in, 0.1), c.out) << c.in;
    }
}

TEST(SheetRuns, ZeroSizedItemsAddNothingAndHoldNothing) {
    // Rows 0-1 of 255, rows 2-4 hidden, rows 5-6 of 255.
    const std::vector<SizeRun> runs = {{1, 255}, {4, 0}, {6, 255}};
    EXPECT_EQ(to_grid_twips(runs, 510, 0.1), 500);  // the first row after the hidden ones
    EXPECT_EQ(to_grid_twips(runs, 600, 0.1), 588);
    EXPECT_EQ(to_grid_twips(runs, 1020, 0.1), 1000);  // the end of all items
    EXPECT_EQ(from_grid_twips(runs, 500, 0.1), 510);
    EXPECT_EQ(from_grid_twips(runs, 1000, 0.1), 1020);
    EXPECT_EQ(to_grid_twips(std::vector<SizeRun>{{0, 0}}, 40, 0.1),
              40);  // nothing but hidden rows: shifted by 0
}

TEST(SheetRuns, TinyItemsStillTakeAPixel) {
    // 1 twip at 0.01 is one pixel, 100 grid twips.
    const std::vector<SizeRun> runs = {{2, 1}};
    EXPECT_EQ(to_grid_twips(runs, 1, 0.01), 100);
    EXPECT_EQ(to_grid_twips(runs, 3, 0.01), 300);
    EXPECT_EQ(to_grid_twips(runs, 5, 0.01), 302);
    EXPECT_EQ(from_grid_twips(runs, 100, 0.01), 1);
    EXPECT_EQ(from_grid_twips(runs, 300, 0.01), 3);
}

TEST(SheetRuns, MixedRunsRoundTripOnItemEdges) {
    const std::vector<SizeRun> runs = {{3, 300}, {4, 1000}, {9, 255}};
    const double zoom = 0.07;
    std::int32_t edge = 0;
    for (std::int32_t size : {300, 300, 300, 300, 1000, 255, 255, 255, 255, 255}) {
        std::int32_t grid = to_grid_twips(runs, edge, zoom);
        EXPECT_EQ(from_grid_twips(runs, grid, zoom), edge) << edge;
        edge += size;
    }
}

TEST(SheetRuns, OutOfRangeResultsNarrowToTheMaximum) {
    // One twip takes a pixel, which at this zoom is ten thousand million grid twips.
    const std::vector<SizeRun> tiny = {{0, 1}};
    EXPECT_EQ(to_grid_twips(tiny, 0, 1e-10), 0);
    EXPECT_EQ(to_grid_twips(tiny, 1, 1e-10), 2147483647);
    EXPECT_EQ(to_grid_twips(tiny, -5, 1e-10), 2147483647);  // narrowed from below too
    const std::vector<SizeRun> wide = {{0, 2147483647}, {1, 2147483647}};
    EXPECT_EQ(to_grid_twips(wide, 2147483647, 1.0), 2147483647);
    EXPECT_EQ(from_grid_twips(wide, 2147483647, 1.0), 2147483647);
}

TEST(SheetRuns, RunsThatDoNotAscendCoverNothing) {
    // The second run repeats the first's last index: it adds no rows.
    const std::vector<SizeRun> runs = {{9, 255}, {9, 1000}, {4, 7}};
    for (std::int32_t p : {0, 100, 255, 2550, 3000}) {
        EXPECT_EQ(to_grid_twips(runs, p, 0.1), to_grid_twips(kTenRows, p, 0.1)) << p;
        EXPECT_EQ(from_grid_twips(runs, p, 0.1), from_grid_twips(kTenRows, p, 0.1)) << p;
    }
}

}  // namespace
}  // namespace vorn_lok::sheet
