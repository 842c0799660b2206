// The document view's helpers and the geometry they read, as tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vorn-lok/view/borders.hpp"
#include "vorn-lok/view/geometry.hpp"
#include "vorn-lok/view/helpers.hpp"

using namespace vorn_lok::view;
using borders::BorderHandle;
using borders::BorderHandleId;
using borders::BorderSpan;
using vorn_lok::sheet::SizeRun;

namespace {

// The ends of the 32-bit range, for the cases that saturate or wrap around.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Compares to within a few units in the last place, as the expected values are themselves rounded
// floats; the name tells which row of the table failed.
void expect_rect(const ViewRect& got, const ViewRect& want, const std::string& name) {
    EXPECT_FLOAT_EQ(got.x, want.x) << name;
    EXPECT_FLOAT_EQ(got.y, want.y) << name;
    EXPECT_FLOAT_EQ(got.width, want.width) << name;
    EXPECT_FLOAT_EQ(got.height, want.height) << name;
}

// Ten items of 255 twips: at a grid zoom of 0.1 each is painted 25 pixels, so 255 twips become 250.
SheetRuns ten_rows_and_columns() { return {{{9, 255}}, {{9, 255}}}; }

// A zoom of 1.5 at scale 1 gives tiles of 384 pixels: a grid zoom of 0.1.
ViewGeometry sheet_view() {
    // Everything not set here keeps its default: no scroll, no frozen edge and the origin at zero.
    ViewGeometry v;
    v.zoom = 1.5f;
    v.runs = ten_rows_and_columns();
    return v;
}

TEST(ViewGeometry, GridZoomIsTheTileSizeOverItsTwips) {
    struct Case {
        float zoom;
        float scale;
        double grid;
    };
    // A tile is 256 pixels times zoom and scale, rounded, over 3840 twips. With a zoom of 1.5 that
    // is 384 / 3840 = 0.1. Results outside the range, and not-a-number, must still give a usable
    // positive zoom.
    const Case cases[] = {
        {1, 1, 256 / 3840.0},
        {1, 2, 512 / 3840.0},
        {1.5f, 1, 0.1},
        {0.0019f, 1, 1 / 3840.0},   // 0.49 pixels round to 0, and a tile is at least 1 pixel
        {0.00293f, 1, 1 / 3840.0},  // 0.75 rounds to 1
        {0, 1, 1 / 3840.0},
        {1e12f, 1, 4294967295 / 3840.0},  // saturates
        {std::nanf(""), 1, 1 / 3840.0},
    };
    for (const Case& c : cases) {
        ViewGeometry v;
        v.zoom = c.zoom;
        v.scale_factor = c.scale;
        EXPECT_DOUBLE_EQ(v.grid_zoom(), c.grid) << c.zoom << " " << c.scale;
    }
}

TEST(ViewGeometry, PointsScrollButNotOverTheFrozenCorner) {
    struct Case {
        const char* name;
        ViewGeometry view;
        std::int32_t x, y;
        ViewPoint want;
    };
    // Worked for x: 1500 less the scroll of 150 is 1350 twips, 90 pixels, doubled to 180, plus 10
    // for centring and 100 for the origin: 290. For y: 2700 twips give 180, doubled to 360, plus
    // 50: 410.
    ViewGeometry moved;
    moved.zoom = 2;
    moved.scroll_x = 150;
    moved.scroll_y = 300;
    moved.centring_x = 10;
    moved.origin_x = 100;
    moved.origin_y = 50;
    // Left of the edge at 1000 nothing scrolls. Beyond it the scroll is taken off but stops at the
    // edge: 1200 - 600 = 600 becomes 1000, while 2000 - 600 = 1400 stands. In y the edge is at 0,
    // so 300 - 600 becomes 0.
    ViewGeometry frozen;
    frozen.frozen_x = 1000;
    frozen.scroll_x = 600;
    frozen.scroll_y = 600;
    const Case cases[] = {
        {"plain", ViewGeometry{}, 1500, 3000, {100, 200}},
        {"zoomed, scrolled, centred, placed", moved, 1500, 3000, {290, 410}},
        {"left of the frozen edge", frozen, 500, 0, {500 / 15.0f, 0}},
        {"scrolled up to the frozen edge", frozen, 1200, 300, {1000 / 15.0f, 0}},
        {"scrolled past it", frozen, 2000, 900, {1400 / 15.0f, 20}},
        {"far off", frozen, kMin, kMax, {static_cast<float>(kMin) / 15, static_cast<float>(kMax - 600) / 15}},
    };
    for (const Case& c : cases) {
        ViewPoint p = c.view.grid_to_view(c.x, c.y);
        EXPECT_FLOAT_EQ(p.x, c.want.x) << c.name;
        EXPECT_FLOAT_EQ(p.y, c.want.y) << c.name;
    }
}

TEST(ViewGeometry, TheFrozenCornerGoesThroughTheGrid) {
    ViewGeometry v = sheet_view();
    v.frozen_x = 255;  // grid 250
    // Further than the point itself, so the result is decided by the frozen edge alone: 300 maps
    // to about 294, less 1000 is below 250, and 250 is what remains.
    v.scroll_x = 1000;
    // 300 lies beyond the frozen edge: it scrolls, but no further back than the edge's grid position.
    EXPECT_FLOAT_EQ(v.grid_to_view(300, 0).x, 250 * 1.5f / 15);
}

TEST(ViewGeometry, PageGeometryMapsBothCorners) {
    struct Case {
        const char* name;
        ViewGeometry view;
        TwipRect rect;
        ViewRect want;
    };
    ViewGeometry scrolled;
    scrolled.scroll_x = 1500;
    scrolled.origin_y = 8;
    // The size is the distance between two mapped corners and not a scaled width. That matters on
    // a sheet, where the mapping is not a plain factor: 155 twips from 100 to 255 become 250 - 98
    // = 152.
    const Case cases[] = {
        {"plain", ViewGeometry{}, {1500, 3000, 1500, 750}, {100, 200, 100, 50}},
        {"scrolled and placed", scrolled, {1500, 3000, 1500, 750}, {0, 208, 100, 50}},
        // The far corner's sum wraps around in 32 bits.
        {"wrapping",
         ViewGeometry{},
         {kMax, 0, 1, 0},
         {static_cast<float>(kMax) / 15, 0, static_cast<float>(kMin) / 15 - static_cast<float>(kMax) / 15,
          0}},
        // Through the grid: logical 255 is grid 250, 100 is 98, 2550 and beyond shift by 50.
        {"sheet", sheet_view(), {100, 0, 155, 2600}, {98 * 0.1f, 0, (250 - 98) * 0.1f, 2550 * 0.1f}},
    };
    for (const Case& c : cases) expect_rect(c.view.page_geometry(c.rect), c.want, c.name);
}

TEST(FormulaHintItems, OneFunctionItemPerRecordInOrder) {
    const std::vector<CalcFunction> functions = {
        {"SUM", "SUM(Number 1; Number 2)", "Adds."},
        {"AVERAGE", "AVERAGE(Number 1)", "The mean."},
        {"ABS", "ABS(Number)", "Without sign."},
    };
    auto items = formula_hint_items(functions);
    ASSERT_EQ(items.size(), 3u);
    const char* names[] = {"SUM", "AVERAGE", "ABS"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(*items[i].label(), names[i]);
        EXPECT_EQ(items[i].kind(), CompletionKind::Function);
    }
    // Both are optional, so they are tested before the double dereference below: once for the
    // optional and once for the shared text in it.
    ASSERT_TRUE(items[1].detail() && items[1].documentation());
    EXPECT_EQ(**items[1].detail(), "AVERAGE(Number 1)");
    EXPECT_EQ(**items[1].documentation(), "The mean.");
    EXPECT_TRUE(formula_hint_items({}).empty());
}

TEST(CompletionItem, ADetailReplacesTheOneBefore) {
    auto item = CompletionItem(std::make_shared<const std::string>("X"), CompletionKind::Function);
    EXPECT_FALSE(item.detail() || item.documentation());
    // With an argument detail() sets the text on an expiring item, without one it reads it. The
    // shared text is copied out here and so outlives the item it came from.
    SharedText first = *std::move(item).detail("one").detail();
    // The item above has been moved from, so the chain starts from a new one. The second detail
    // must win and the documentation must not disturb it.
    CompletionItem again = CompletionItem(std::make_shared<const std::string>("X"), CompletionKind::Function)
                               .detail("one")
                               .detail("two")
                               .documentation("doc");
    EXPECT_EQ(*first, "one");
    EXPECT_EQ(**again.detail(), "two");
    EXPECT_EQ(**again.documentation(), "doc");
}

TEST(HandleSquares, SquaresOfTheHandleSizeAroundEachPoint) {
    struct Case {
        const char* name;
        ViewGeometry view;
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        float offset;
        std::vector<ViewRect> want;
    };
    ViewGeometry big;
    big.zoom = 2;
    big.scroll_x = 150;
    big.scroll_y = 300;
    big.centring_x = 10;
    big.origin_x = 100;
    big.origin_y = 50;
    big.handle_size = 8;
    // The corner is the mapped point less the offset, and the side is the view's handle size, 6 by
    // default. Zoomed: the point lands on (290, 410), less 4 gives (286, 406), with sides of 8.
    const Case cases[] = {
        {"plain", ViewGeometry{}, {{1500, 3000}}, 3, {{97, 197, 6, 6}}},
        {"in order",
         ViewGeometry{},
         {{0, 0}, {1500, 3000}, {150, 0}},
         3,
         {{-3, -3, 6, 6}, {97, 197, 6, 6}, {7, -3, 6, 6}}},
        {"zoomed and placed", big, {{1500, 3000}}, 4, {{286, 406, 8, 8}}},
        // Logical 100 and 255 are grid 98 and 250 at a grid zoom of 0.1.
        {"sheet", sheet_view(), {{100, 255}}, 3, {{98 * 0.1f - 3, 25 - 3, 6, 6}}},
        {"none", ViewGeometry{}, {}, 3, {}},
    };
    for (const Case& c : cases) {
        auto squares = handle_squares(c.view, c.points, c.offset);
        ASSERT_EQ(squares.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < squares.size(); ++i) expect_rect(squares[i], c.want[i], c.name);
    }
}

TEST(BorderSpans, TheSmallerGapToANeighbour) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> positions;
        std::optional<std::int32_t> leading;
        std::vector<std::int32_t> spans;
    };
    // Each span is the smaller of the gaps before and after. For 0, 1000 and 1500 the middle one
    // has 1000 and 500, so 500. A leading position stands in for the missing one before the first;
    // with no neighbour at all the span is the largest integer.
    const Case cases[] = {
        {"columns", {0, 1000, 1500}, std::nullopt, {1000, 500, 500}},
        {"rows after the table's top edge", {400, 900}, 0, {400, 500}},
        {"a single column", {700}, std::nullopt, {kMax}},
        {"a single row", {700}, 100, {600}},
        {"repeated and descending, unsorted", {10, 10, 5}, std::nullopt, {0, -5, -5}},
        {"differences wrap in 32 bits", {kMin, kMax}, std::nullopt, {-1, -1}},
        {"none", {}, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<BorderHandle> handles;
        // The second number of each id is the index, so the comparison below also notices a
        // changed order or a mixed-up identity.
        for (std::size_t i = 0; i < c.positions.size(); ++i)
            handles.push_back({{2, static_cast<std::uint32_t>(i)}, c.positions[i]});
        auto spans = borders::border_spans(handles, c.leading, -40, 9000);
        ASSERT_EQ(spans.size(), c.spans.size()) << c.name;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            // Identity, position and the extent pass through unchanged.
            EXPECT_EQ(spans[i],
                      (BorderSpan{{2, static_cast<std::uint32_t>(i)}, c.positions[i], -40, 9000, c.spans[i]}))
                << c.name << " " << i;
        }
    }
}

TEST(ReferenceMarkBoxes, MarksOfTheCurrentPartInOrder) {
    ViewGeometry v;
    v.current_part = 1;
    const std::vector<ReferenceMark> marks = {
        {{1500, 3000, 1500, 750}, 0xFF0000, 1},
        {{0, 0, 15, 15}, 0x00FF00, 0},
        {{0, 0, 150, 150}, 0x0000FF, 1},
        {{0, 0, 15, 15}, 0xFFFFFF, 2},
    };
    // The boxes are drawn one by one with next(), which skips marks of other parts: of the four
    // marks just the first and third belong to part 1.
    auto boxes = reference_mark_boxes(v, marks);
    auto first = boxes.next();
    auto second = boxes.next();
    ASSERT_TRUE(first && second);
    expect_rect(first->first, {100, 200, 100, 50}, "first");
    EXPECT_EQ(first->second, (Hsla{0, 1, 0.5f, 1}));
    expect_rect(second->first, {0, 0, 10, 10}, "second");
    EXPECT_FLOAT_EQ(second->second.h, 2 / 3.0f);
    EXPECT_FALSE(boxes.next());
    // Asked again after the end: a finished sequence stays finished.
    EXPECT_FALSE(boxes.next());
    EXPECT_FALSE(reference_mark_boxes(v, {}).next());
}

TEST(ReferenceMarkBoxes, ColoursAsHsla) {
    struct Case {
        std::uint32_t rgb;
        Hsla want;
    };
    // The last row worked through: red 0.2, green 0.4, blue 0.6. The range is 0.4 and the
    // lightness 0.4, so the saturation is 0.4 / 0.8 = 0.5; blue is largest, so the hue is (4 +
    // (0.2 - 0.4) / 0.4) / 6 = 7/12. Greys have no range, and their hue and saturation are 0.
    const Case cases[] = {
        {0xFF0000, {0, 1, 0.5f, 1}},
        {0x00FF00, {1 / 3.0f, 1, 0.5f, 1}},
        {0x0000FF, {2 / 3.0f, 1, 0.5f, 1}},
        {0xFF00FF, {5 / 6.0f, 1, 0.5f, 1}},  // (g - b) / d = -1 is reduced to 5
        {0xFFFF00, {1 / 6.0f, 1, 0.5f, 1}},  // max is both r and g; r is tested first
        {0xFFFFFF, {0, 0, 1, 1}},
        {0x000000, {0, 0, 0, 1}},
        {0x808080, {0, 0, 128 / 255.0f, 1}},
        {0xAB'FF0000, {0, 1, 0.5f, 1}},  // bits 24 to 31 are ignored
        {0x336699, {7 / 12.0f, 0.5f, 0.4f, 1}},
    };
    for (const Case& c : cases) {
        Hsla got = hsla_of_rgb(c.rgb);
        EXPECT_FLOAT_EQ(got.h, c.want.h) << std::hex << c.rgb;
        EXPECT_FLOAT_EQ(got.s, c.want.s) << std::hex << c.rgb;
        EXPECT_FLOAT_EQ(got.l, c.want.l) << std::hex << c.rgb;
        // Compared exactly: the alpha is set, not computed, whatever the upper byte of the input
        // holds.
        EXPECT_EQ(got.a, 1) << std::hex << c.rgb;
    }
}

}  // namespace
