// The per-frame plan of the document view: the visible tiles of a viewport, which cached tiles stay, the
// visible area the engine is told, and a graphic resized by a held handle.
#include <gtest/gtest.h>

#include <vector>

#include "vorn-lok/view/prepaint.hpp"

using namespace vorn_lok::view;
using vorn_lok::client::TwipRect;

namespace {

// Keeps the visiting order, so comparing the result also checks that tiles go column by column.
std::vector<TileKey> keys_of(const TileVisit& visit) {
    std::vector<TileKey> keys;
    for (const TileSpot& s : visit.spots) keys.push_back(s.key);
    return keys;
}

TEST(ViewPrepaint, VisitsTheVisibleTilesColumnByColumnWithinTheExtent) {
    struct Case {
        const char* name;
        std::int32_t scroll_x, scroll_y;
        float zoom;
        std::int32_t doc_width, doc_height;
        std::vector<TileKey> want;
    };
    // A 1000 × 700 view: 15000 × 10500 twips at zoom 1.
    const Case cases[] = {
        {"a letter page at the top",
         0,
         0,
         1,
         12240,
         15840,
         {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}}},
        {"a page ending at a tile's edge keeps no column past it", 0, 0, 1, 7680, 3840, {{0, 0}, {1, 0}}},
        {"scrolled into the second page at zoom 2",
         0,
         16000,
         2,
         12240,
         32000,
         {{0, 4}, {0, 5}, {1, 4}, {1, 5}}},
        {"an empty document requests nothing", 0, 0, 1, 0, 0, {}},
    };
    // At zoom 1 the width 15000 / 3840 gives last column 3 and the height 10500 / 3840 last row 2.
    // At zoom 2 the view halves to 7500 × 5250 twips, so scroll 16000 starts at row 4 and its far
    // edge 21250 falls in row 5.
    for (const Case& c : cases) {
        ViewGeometry g;
        g.zoom = c.zoom;
        g.scroll_x = c.scroll_x;
        g.scroll_y = c.scroll_y;
        ViewPlace p{g, {0, 0, 1000, 700}, c.doc_width, c.doc_height, false};
        EXPECT_EQ(keys_of(visit_tiles(p)), c.want) << c.name;
    }
}

TEST(ViewPrepaint, TilesLandSeamlesslyInsideTheVisibleArea) {
    ViewGeometry g;
    g.zoom = 1.5f;
    g.scroll_x = 1000;
    g.scroll_y = 5000;
    g.centring_x = 12;
    g.origin_x = 30;
    g.origin_y = 40;
    ViewPlace p{g, {30, 40, 800, 600}, 30000, 60000, false};
    // The scroll of 5000 lies in row 1, so the first tile begins above the view. Its top is 1160
    // twips, or 116 pixels, over the clip's edge, and the clip cuts off that part.
    TileVisit visit = visit_tiles(p);
    // The viewport's 30 plus the centring margin of 12. Vertically there is no margin, so the clip
    // starts at 40.
    EXPECT_FLOAT_EQ(visit.clip.x, 42);
    EXPECT_FLOAT_EQ(visit.clip.y, 40);
    EXPECT_FLOAT_EQ(visit.clip.width, 800);
    EXPECT_FLOAT_EQ(visit.clip.height, 600);
    ASSERT_GE(visit.spots.size(), 4u);
    const TileSpot& first = visit.spots[0];
    EXPECT_EQ(first.key, (TileKey{0, 1}));
    EXPECT_FLOAT_EQ(first.bounds.x, -1000 * 1.5f / 15 + 42);
    EXPECT_FLOAT_EQ(first.bounds.y, (3840 - 5000) * 1.5f / 15 + 40);
    EXPECT_FLOAT_EQ(first.bounds.width, 384);
    // The next row starts where this tile ends.
    EXPECT_FLOAT_EQ(visit.spots[1].bounds.y, first.bounds.y + first.bounds.height);
}

TEST(ViewPrepaint, TilesWithinAScreenAndATileOfTheVisibleOnesStay) {
    ViewGeometry g;
    ViewPlace p{g, {0, 0, 1000, 700}, 12240, 400000, false};  // reach: 4 columns, 3 rows
    const std::vector<TileKey> visible = {{0, 30}, {0, 31}, {0, 32}, {1, 30}, {1, 31}, {1, 32}};
    struct Case {
        TileKey key;
        bool stays;
    };
    // Rows 30 to 32 with a reach of 3 keep 27 to 35, and columns 0 to 1 with a reach of 4 keep up
    // to 5. The cases sit on both sides of those bounds.
    const Case cases[] = {
        {{0, 27}, true},  {{0, 26}, false}, {{0, 35}, true},
        {{0, 36}, false}, {{5, 31}, true},  {{6, 31}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(near_visible(c.key, visible, p), c.stays) << c.key.column << "," << c.key.row;
    EXPECT_FALSE(near_visible({0, 0}, {}, p));  // nothing visible: every tile goes
}

// Zoom changes both the visible twips and the tile pixels, while the display scale changes the
// tile pixels alone. At zoom 0.67 the height 10500 / 0.67 is 15671.6 and rounds to 15672; a tile
// at scale 1.5 is 256 × 0.67 × 1.5, about 257 pixels.
TEST(ViewPrepaint, TheVisibleAreaCarriesScrollSizeAndTileSize) {
    struct Case {
        float zoom;
        float scale;
        input::ViewArea want;
    };
    const Case cases[] = {
        {1, 1, {0, 3000, 15000, 10500, 256, 3840}},
        {2, 1, {0, 3000, 7500, 5250, 512, 3840}},
        {1, 2, {0, 3000, 15000, 10500, 512, 3840}},
        {0.67f, 1.5f, {0, 3000, 22388, 15672, 257, 3840}},
    };
    for (const Case& c : cases) {
        ViewGeometry g;
        g.zoom = c.zoom;
        g.scale_factor = c.scale;
        g.scroll_y = 3000;
        ViewPlace p{g, {0, 0, 1000, 700}, 12240, 15840, false};
        // The scroll of 3000 is passed on unchanged even where the visible area reaches past the
        // document's end, because clamping is left to prepaint().
        EXPECT_EQ(view_area_of(p), c.want) << c.zoom << " " << c.scale;
    }
}

// The coordinate a handle does not use is given an odd value to show that it is ignored, such as y
// 9999 for the middle-right one. Top-middle dragged to 2500 passes the bottom edge at 2000, so the
// result starts at 2000 and is 500 high.
TEST(ViewPrepaint, AHeldHandleMovesItsEdgesAndFlipsPastTheOpposite) {
    const TwipRect graphic{1000, 1000, 2000, 1000};
    struct Case {
        std::size_t handle;
        std::int32_t x, y;
        TwipRect want;
    };
    const Case cases[] = {
        {4, 500, 9999, {500, 1000, 500, 1000}},     // middle-right dragged left of the left edge
        {7, 4000, 2500, {1000, 1000, 3000, 1500}},  // bottom-right
        {0, 1500, 1200, {1500, 1200, 1500, 800}},   // top-left
        {1, 0, 2500, {1000, 2000, 2000, 500}},      // top-middle below the bottom edge
        {9, 0, 0, graphic},                         // no such handle
    };
    for (const Case& c : cases) EXPECT_EQ(dragged_graphic(graphic, c.handle, c.x, c.y), c.want) << c.handle;
}

}  // namespace
