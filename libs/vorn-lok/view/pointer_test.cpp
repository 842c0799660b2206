// Pointer input, graphic handles and table border dragging on a scripted engine: what each gesture queues.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "vorn-lok/view/border_drag.hpp"
#include "vorn-lok/view/handles.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/pointer.hpp"
#include "vorn-lok/view/scripted_view_test.hpp"

using namespace vorn_lok::view;
using vorn_lok::client::TableEntry;
using vorn_lok::client::TableSelection;
using vorn_lok::client::TwipRect;
using vorn_lok::view::testing::ScriptedViewTest;
using vorn_platform::logging::Level;

namespace {

// Largest twip value that fits in 32 bits. The right edge sits at 9000, so a request this big must
// come back as kFarRight - 9000, which makes edge plus move just fit.
constexpr std::int32_t kFarRight = std::numeric_limits<std::int32_t>::max();

// At zoom 1, no scroll and no margin, a window pixel is 15 twips.
class PointerTest : public ScriptedViewTest {
  protected:
    // The base fixture is set up first, then the view is made on one page of 12000 × 80000 twips.
    // The 800 × 600 pixel viewport shows 12000 × 9000 twips, so the page fills the width exactly
    // and the vertical scroll can reach 71000.
    void SetUp() override {
        ScriptedViewTest::SetUp();
        make_view(DocumentInfo{12000, 80000, {{0, 0, 12000, 80000}}});
        view_->viewport = {0, 0, 800, 600};
    }
    // Turns a document position into the window point that lies on it, so px(3000, 1500) is pixel
    // (200, 100). Dividing as float keeps fractions of a pixel. The result is right only while the
    // view stays unscrolled at zoom 1.
    static ViewPoint px(std::int32_t x_twips, std::int32_t y_twips) {
        return {x_twips / 15.0f, y_twips / 15.0f};
    }
};

// The queued text reads kind (0 press, 1 release, 2 move), x and y in twips, click count, button,
// modifiers. Pixel (10, 20) gives 150 300, Shift gives 4096, and Control, Alt and Meta held
// together give 24576.
TEST_F(PointerTest, ClicksBecomePressesAndReleasesInTwips) {
    on_mouse_down(*view_, {10, 20}, Qt::LeftButton, 1, Qt::ShiftModifier);
    EXPECT_TRUE(view_->left_button_held);
    on_mouse_up(*view_, {10, 20}, Qt::LeftButton, 1, Qt::ShiftModifier);
    on_mouse_down(*view_, {10, 20}, Qt::LeftButton, 2,
                  Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // A release that arrives with click count 0 is still queued with count 1, as the last expected
    // entry shows.
    on_mouse_up(*view_, {10, 20}, Qt::LeftButton, 0, {});
    EXPECT_FALSE(view_->left_button_held);
    EXPECT_EQ(sent(), (std::vector<std::string>{"mouse 0 150 300 1 1 4096", "mouse 1 150 300 1 1 4096",
                                                "mouse 0 150 300 2 1 24576", "mouse 1 150 300 1 1 0"}));
}

// The right button is queued as 4. The remembered menu point stays in window pixels, while the
// queued events carry twips, so (30, 40) appears there as 450 600.
TEST_F(PointerTest, ARightClickKeepsTheMenuPointUntilALeftPress) {
    on_mouse_down(*view_, {30, 40}, Qt::RightButton, 1, {});
    on_mouse_up(*view_, {30, 40}, Qt::RightButton, 1, {});
    ASSERT_TRUE(view_->context_menu_point);
    EXPECT_EQ(*view_->context_menu_point, (ViewPoint{30, 40}));
    on_mouse_down(*view_, {30, 40}, Qt::LeftButton, 1, {});
    EXPECT_FALSE(view_->context_menu_point);
    EXPECT_EQ(sent(), (std::vector<std::string>{"mouse 0 450 600 1 4 0", "mouse 1 450 600 1 4 0",
                                                "mouse 0 450 600 1 1 0"}));
}

// Of the three moves before the press, just the one without a button is queued. The left move is
// dropped because no press on the document set left_button_held, and the right move is dropped as
// well. After the press at pixel 4, the move to pixel 5 goes out as 75 75 with button 1.
TEST_F(PointerTest, MovesAreSentWithTheLeftButtonOnlyAfterAPressOnTheDocument) {
    on_mouse_move(*view_, {1, 1}, Qt::NoButton, {});
    on_mouse_move(*view_, {2, 2}, Qt::LeftButton, {});  // pressed elsewhere first
    on_mouse_move(*view_, {3, 3}, Qt::RightButton, {});
    on_mouse_down(*view_, {4, 4}, Qt::LeftButton, 1, {});
    on_mouse_move(*view_, {5, 5}, Qt::LeftButton, {});
    EXPECT_EQ(sent(), (std::vector<std::string>{"mouse 2 15 15 1 0 0", "mouse 0 60 60 1 1 0",
                                                "mouse 2 75 75 1 1 0"}));
}

// The release point is not pulled back into the page: pixel 900 becomes 13500 twips, past the page
// width of 12000. The engine therefore learns where the drag really ended.
TEST_F(PointerTest, AReleaseOutsideTheViewEndsOnlyALeftDrag) {
    on_mouse_down(*view_, {4, 4}, Qt::LeftButton, 1, {});
    on_mouse_up_out(*view_, {900, 4}, Qt::LeftButton, 1, {});
    EXPECT_FALSE(view_->left_button_held);
    on_mouse_down(*view_, {4, 4}, Qt::RightButton, 1, {});
    on_mouse_up_out(*view_, {900, 4}, Qt::RightButton, 1, {});
    // The first outside release already cleared the held state and the right press does not set
    // it, so this left release has no drag to end and queues nothing.
    on_mouse_up_out(*view_, {900, 4}, Qt::LeftButton, 1, {});  // nothing held
    EXPECT_EQ(sent(), (std::vector<std::string>{"mouse 0 60 60 1 1 0", "mouse 1 13500 60 1 1 0",
                                                "mouse 0 60 60 1 4 0"}));
}

// One wheel line is worth 600 twips, so three lines down reach 1800. A pixel delta of 100 takes
// back 1500 twips and leaves 300, with the line delta beside it ignored. Larger steps stop at 0
// and at the document height minus the visible 9000 twips.
TEST_F(PointerTest, TheWheelScrollsInTwipsWithinTheDocument) {
    on_scroll_wheel(*view_, {0, 0}, {}, {0, -3}, false);
    EXPECT_EQ(view_->geometry.scroll_y, 1800);
    on_scroll_wheel(*view_, {0, 0}, {0, 100}, {0, 1}, false);  // pixels win
    EXPECT_EQ(view_->geometry.scroll_y, 300);
    on_scroll_wheel(*view_, {0, 0}, {}, {0, 5}, false);
    EXPECT_EQ(view_->geometry.scroll_y, 0);
    on_scroll_wheel(*view_, {0, 0}, {}, {0, -1000}, false);
    EXPECT_EQ(view_->geometry.scroll_y, 80000 - 9000);
    // Scrolling changes the geometry and queues no input itself; prepaint() pushes the new visible
    // area with the next frame.
    EXPECT_TRUE(sent().empty());
}

// Shift moves the vertical delta to the horizontal axis when there is no horizontal part yet. A
// delta that has both parts stays as it is, so Shift does not discard a sideways movement.
TEST_F(PointerTest, ShiftTurnsAnUpAndDownWheelSidewaysWithinThePageWidth) {
    struct Case {
        QPointF delta;
        bool shift;
        QPointF want;
    };
    const Case cases[] = {
        {{0, -3}, true, {-3, 0}},
        {{0, -3}, false, {0, -3}},
        {{2, -3}, true, {2, -3}},  // a touchpad that already moves sideways
        {{0, 0}, true, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(sideways_wheel(c.delta, c.shift), c.want) << c.delta.y();
    // A view narrower than the page: half of its 12000 twips are out of sight.
    view_->viewport = {0, 0, 400, 600};
    // Three lines become 1800 twips of horizontal scroll, within the 6000 that are out of sight,
    // and nothing is left over for the vertical axis.
    on_scroll_wheel(*view_, {0, 0}, {}, sideways_wheel({0, -3}, true), false);
    EXPECT_EQ(view_->geometry.scroll_x, 1800);
    EXPECT_EQ(view_->geometry.scroll_y, 0);
}

// With `lines` set, the sign of the delta picks the next step up or down, so 0.67 goes to 0.8 and
// the ends 0.25 and 4 hold. Without it the zoom is scaled exponentially, and a delta of 200
// multiplies it by e.
TEST(PointerZoom, ControlWheelStepsTheLadderOrScalesSmoothly) {
    struct Case {
        float zoom;
        bool lines;
        float delta;
        float want;
    };
    const Case cases[] = {
        {1, true, 1, 1.25f},
        {0.67f, true, 1, 0.8f},
        {4, true, 1, 4},
        {1, true, -1, 0.8f},
        {0.25f, true, -1, 0.25f},
        {1, true, 0, 1},
        {1, false, 200, std::exp(1.0f)},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(wheel_zoom(c.zoom, c.lines, c.delta), c.want) << c.zoom << " " << c.delta;
}

TEST_F(PointerTest, ControlWheelAndPinchZoomAboutThePointer) {
    on_scroll_wheel(*view_, {100, 100}, {}, {0, 1}, true);
    EXPECT_FLOAT_EQ(view_->geometry.zoom, 1.25f);
    on_scroll_wheel(*view_, {100, 100}, {0, 200}, {}, true);
    EXPECT_FLOAT_EQ(view_->geometry.zoom, 1.25f * std::exp(1.0f));
    // The zoom is about 3.4 before this step, and another factor of e would make it about 9.2, so
    // the upper limit of 4 applies.
    on_scroll_wheel(*view_, {100, 100}, {0, 200}, {}, true);
    EXPECT_FLOAT_EQ(view_->geometry.zoom, 4);
    // Going back to 1 takes the view off the upper limit, where a pinch outwards could not show.
    // The pinch delta is a relative change: 0.1 takes zoom 1 to 1.1.
    view_->zoom_to(1);
    on_pinch(*view_, {100, 100}, 0.1f);
    EXPECT_FLOAT_EQ(view_->geometry.zoom, 1.1f);
}

// The odd sizes pin down the rounding: half of 2001 is cut to 1000, which puts the middle at 2000.
// The order runs row by row without the centre, 0 to 2 on top, 3 and 4 at the sides, 5 to 7 below.
// dragged_graphic() picks the edges to move by these indices, so the order must not change.
TEST(GraphicHandles, EightPointsAroundTheGraphic) {
    const auto points = handle_points({1000, 1000, 2001, 1001});
    const std::array<TwipPoint, 8> want{TwipPoint{1000, 1000}, {2000, 1000}, {3001, 1000}, {1000, 1500},
                                        {3001, 1500},          {1000, 2001}, {2000, 2001}, {3001, 2001}};
    EXPECT_EQ(points, want);
}

// The reach is 6 pixels on each axis separately, not a radius: an offset of 5.9 in both directions
// still grabs although it is about 8.3 pixels away.
TEST_F(PointerTest, APressWithinReachOfAHandleGrabsTheFirstOne) {
    struct Case {
        TwipRect graphic;
        ViewPoint at;
        std::optional<std::size_t> grabbed;
    };
    const Case cases[] = {
        {{1000, 1000, 2000, 1000}, px(3000, 1500), 4},
        {{1000, 1000, 2000, 1000}, px(2000, 1000), 1},
        {{1000, 1000, 2000, 1000}, px(2000, 1500), std::nullopt},
        {{1000, 1000, 30, 30}, px(1015, 1015), 0},  // every handle in reach: the lowest index
        {{1000, 1000, 2000, 1000}, {px(3000, 2000).x + 6.1f, px(3000, 2000).y + 6.1f}, std::nullopt},
        {{1000, 1000, 2000, 1000}, {px(3000, 2000).x + 5.9f, px(3000, 2000).y - 5.9f}, 7},
    };
    for (const auto& c : cases) {
        // A drag left by the previous case would otherwise pass for a grab made by this one.
        view_->handle_drag.reset();
        view_->graphic_selection = c.graphic;
        const bool took = press_graphic_handle(*view_, c.at);
        EXPECT_EQ(took, c.grabbed.has_value()) << c.at.x << "," << c.at.y;
        // Reading the index needs a drag to exist. If the press failed, the check above has
        // reported it, and this guard keeps the empty optional from being dereferenced.
        if (c.grabbed && view_->handle_drag) {
            EXPECT_EQ(view_->handle_drag->index, *c.grabbed);
        }
    }
    // Without a selected graphic there are no handles, so a press where handle 0 used to be must
    // be refused.
    view_->graphic_selection.reset();
    view_->handle_drag.reset();
    EXPECT_FALSE(press_graphic_handle(*view_, px(1000, 1000)));
}

// A press on a handle starts a handle drag in place of a document press, so no mouse event is
// queued. Moves update `current` in twips, and the release queues a single message with the start
// and the end.
TEST_F(PointerTest, DraggingAHandleSendsOneGraphicDragAtTheRelease) {
    view_->graphic_selection = TwipRect{1000, 1000, 2000, 1000};
    on_mouse_down(*view_, px(3000, 2000), Qt::LeftButton, 1, {});
    ASSERT_TRUE(view_->handle_drag);
    EXPECT_TRUE(
        vorn_qt::testing::was_logged(Level::Info, "vorn_lok::view::handles", "lok: handle 7 grabbed"));
    on_mouse_move(*view_, px(3600, 2400), Qt::LeftButton, {});
    EXPECT_EQ(view_->handle_drag->current, (TwipPoint{3600, 2400}));
    // The release comes in through the outside handler, which must end a handle drag too. Its own
    // point, 4500 3000, is sent, not the 3600 2400 of the last move.
    on_mouse_up_out(*view_, px(4500, 3000), Qt::LeftButton, 1, {});
    EXPECT_FALSE(view_->handle_drag);
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Info, "vorn_lok::view::input", "lok: handle released"));
    EXPECT_EQ(sent(), (std::vector<std::string>{"drag 3000 2000 4500 3000"}));
}

// Columns: offset 1000, edges 0 and 9000, an entry at 4500; rows: offset 2000, edges 0 and 600, one at 300.
TableSelection two_by_two() {
    // Positions are relative to table_offset, so the column entry at 4500 lies at 5500 in the
    // document. An entry holds its position, the lowest and highest position it may take, and a
    // flag that hides it.
    TableSelection t;
    t.columns.table_offset = 1000;
    t.columns.right = 9000;
    t.columns.entries = {{4500, 1000, 8000, false}};
    t.rows.table_offset = 2000;
    t.rows.right = 600;
    t.rows.entries = {{300, 100, 500, false}};
    return t;
}

// A border carries kind, index, position, the span it covers on the other axis, and the distance
// to its nearest neighbour. Column spans come from the rows (2000 to 2600) and row spans from the
// columns (1000 to 10000). The row at offset 0 yields no border, which leaves five.
TEST(TableBorders, BordersComeColumnsFirstWithTheirSpansAndGaps) {
    const std::vector<TableBorder> want{
        {BorderKind::ColumnLeft, 0, 1000, 2000, 2600, 4500},
        {BorderKind::ColumnMiddle, 0, 5500, 2000, 2600, 4500},
        {BorderKind::ColumnRight, 0, 10000, 2000, 2600, 4500},
        {BorderKind::RowMiddle, 0, 2300, 1000, 10000, 300},
        {BorderKind::RowRight, 0, 2600, 1000, 10000, 300},
    };
    EXPECT_EQ(table_borders(two_by_two()), want);

    TableSelection hidden = two_by_two();
    // The hidden entry is skipped, but the next one keeps its own index 1 in the entry list,
    // because that index names the border in the command. Its position is 1000 + 6000.
    hidden.columns.entries = {{3000, 0, 0, true}, {6000, 0, 0, false}};
    auto borders = table_borders(hidden);
    ASSERT_EQ(borders.size(), 5u);
    EXPECT_EQ(borders[1].kind, BorderKind::ColumnMiddle);
    EXPECT_EQ(borders[1].index, 1);
    EXPECT_EQ(borders[1].position, 7000);
}

// Without table limits a border stays 40 twips short of its upper neighbour or maximum: from 4500
// the middle may go to 7960, a move of 3460. The right edge stops at 4540, a move of -4460. With
// limits given, the bounds are met exactly, so the middle reaches 8000.
TEST(TableBorders, MovesStayWithinTheirLimitsAndNeverAgainstThePointer) {
    TableSelection free = two_by_two();
    free.columns.entries = {{4500, 1000, 8000, false}};
    TableSelection bounded = free;
    // In order: lowest and highest left edge, lowest and highest right edge. The right edge at
    // 9000 can therefore move by 3000 at most, to 12000.
    bounded.columns.limits = vorn_lok::client::TableLimits{-500, 200, 8000, 12000};
    TableSelection below = free;
    // The entry at 990 already lies below its minimum of 1000. Clamping a request of -50 would
    // push it 10 to the right, against the pointer, so the expected move is 0.
    below.columns.entries = {{990, 1000, 8000, false}};
    struct Case {
        const char* name;
        const TableSelection& layout;
        BorderKind kind;
        std::uint16_t index;
        std::int32_t requested;
        std::int32_t moved;
    };
    const Case cases[] = {
        {"middle right", free, BorderKind::ColumnMiddle, 0, 9000, 3460},
        {"middle left", free, BorderKind::ColumnMiddle, 0, -9000, -3500},
        {"right edge left", free, BorderKind::ColumnRight, 0, -9000, -4460},
        {"right edge far right", free, BorderKind::ColumnRight, 0, kFarRight, kFarRight - 9000},
        {"left edge right", free, BorderKind::ColumnLeft, 0, 9000, 4460},
        {"bounded left edge", bounded, BorderKind::ColumnLeft, 0, -9000, -500},
        {"bounded middle", bounded, BorderKind::ColumnMiddle, 0, 9000, 3500},
        {"bounded right edge", bounded, BorderKind::ColumnRight, 0, 5000, 3000},
        {"against the pointer", below, BorderKind::ColumnMiddle, 0, -50, 0},
        {"row middle", free, BorderKind::RowMiddle, 0, 1000, 160},
        {"row right", free, BorderKind::RowRight, 0, -1000, -260},
        {"no such entry", free, BorderKind::ColumnMiddle, 3, 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clamp_border_move(c.layout, c.kind, c.index, c.requested), c.moved) << c.name;

    TableSelection contradicting = free;
    // Here the lowest left edge lies above the highest one, so no position satisfies both and the
    // border stays where it is.
    contradicting.columns.limits = vorn_lok::client::TableLimits{500, -500, 0, 0};
    EXPECT_EQ(clamp_border_move(contradicting, BorderKind::ColumnLeft, 0, 100), 0);
}

class BorderTest : public PointerTest {
  protected:
    void SetUp() override {
        PointerTest::SetUp();
        // A copy of the engine's handle gets the stamp 12, so the tests can recognise the revision
        // a border move is bound to.
        auto bound = engine_->handle();
        bound.revision_stamp = 12;
        view_->table = TableLayout{two_by_two(), bound};
    }
};

// A quarter of the 300 twip row gap is 75 twips, or 5 pixels. A quarter of the 4500 column gap
// would be 75 pixels, so there the 6 pixel handle size limits the reach.
TEST_F(BorderTest, TheReachIsTheHandleSizeOrAQuarterOfTheGap) {
    // Row border at 2300 (gap 300: reach 5 px); column border at 5500 (gap 4500: reach 6 px, the handle
    // size).
    EXPECT_TRUE(hit_table_border(*view_, {px(3000, 2300).x, px(3000, 2300).y + 4.9f}));
    EXPECT_FALSE(hit_table_border(*view_, {px(3000, 2300).x, px(3000, 2300).y + 5.1f}));
    auto column = hit_table_border(*view_, {px(5500, 2100).x + 5.9f, px(5500, 2100).y});
    ASSERT_TRUE(column);
    EXPECT_EQ(column->kind, BorderKind::ColumnMiddle);
    EXPECT_FALSE(hit_table_border(*view_, {px(5500, 2100).x + 6.1f, px(5500, 2100).y}));
    view_->table.reset();
    EXPECT_FALSE(hit_table_border(*view_, px(5500, 2100)));
}

TEST_F(BorderTest, HoveringABorderAsksForItsResizePointer) {
    on_mouse_move(*view_, px(5500, 2100), Qt::NoButton, {});
    EXPECT_EQ(view_->border_pointer, Qt::SplitHCursor);
    on_mouse_move(*view_, px(3000, 2300), Qt::NoButton, {});
    EXPECT_EQ(view_->border_pointer, Qt::SplitVCursor);
    // This point is below the table, which ends at 2600, so the pointer set by the previous move
    // must be cleared again.
    on_mouse_move(*view_, px(3000, 5000), Qt::NoButton, {});
    EXPECT_FALSE(view_->border_pointer);
}

TEST_F(BorderTest, DraggingABorderSendsOneMoveBoundToTheLayoutsRevision) {
    // The press is 2 pixels beside the border. That offset is kept through the drag, so the
    // pointer at 6100 plus 2 pixels puts the border at exactly 6100 and it does not jump when
    // grabbed.
    on_mouse_down(*view_, {px(5500, 2100).x + 2, px(5500, 2100).y}, Qt::LeftButton, 1, {});
    ASSERT_TRUE(view_->border_drag);
    // The border takes the press for itself. With left_button_held set, the following moves would
    // also be queued as a selection drag.
    EXPECT_FALSE(view_->left_button_held);
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Info, "vorn_lok::view::borders",
                                             "lok: table border column-middle 0 held"));
    on_mouse_move(*view_, {px(6100, 2100).x + 2, px(6100, 2100).y}, Qt::LeftButton, {});
    EXPECT_EQ(view_->border_drag->current, 6100);
    on_mouse_up(*view_, {px(6100, 2100).x + 2, px(6100, 2100).y}, Qt::LeftButton, 1, {});
    EXPECT_FALSE(view_->border_drag);
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Info, "vorn_lok::view::borders",
                                             "lok: table border column-middle 0 moves 600"));
    // The move is the distance 6100 - 5500, and @12 is the stamp the fixture gave the layout. No
    // mouse event is queued beside it.
    EXPECT_EQ(sent(), (std::vector<std::string>{"commands@12 table.border(column-middle,0,600)"}));
}

// Clicks raise the revision without changing the table, so the layout may be bound to the newest
// one, 15. Once an edit is applied or queued, the measured positions may no longer fit, and the
// move stays bound to 12.
TEST_F(BorderTest, ALayoutHoldsAtTheNewestRevisionUntilAnEditComes) {
    struct Case {
        const char* name;
        std::uint64_t edits_applied;
        std::uint64_t last_editing_input;
        std::uint64_t bound;
    };
    // The view saw revision 15 (clicks since the layout came at 12).
    const Case cases[] = {
        {"no edit since", 0, 0, 15},
        {"an edit applied since", 1, 0, 12},
        {"an edit still queued", 0, 1, 12},
    };
    for (const auto& c : cases) {
        // Dropping the previous drag makes sure that the stamp checked below comes from this
        // case's press.
        view_->border_drag.reset();
        view_->revision = 15;
        view_->edits_applied = c.edits_applied;
        view_->last_editing_input = c.last_editing_input;
        ASSERT_TRUE(press_table_border(*view_, px(5500, 2100))) << c.name;
        EXPECT_EQ(view_->border_drag->bound.revision_stamp, c.bound) << c.name;
    }
}

TEST_F(BorderTest, ABorderLetGoInPlaceOrTooFarQueuesNothing) {
    on_mouse_down(*view_, px(2000, 2600), Qt::LeftButton, 1, {});
    ASSERT_TRUE(view_->border_drag);
    EXPECT_EQ(view_->border_drag->kind, BorderKind::RowRight);
    // The border moves away before it is released at its start, so it is the final position that
    // decides that nothing is sent, not whether the pointer ever moved.
    on_mouse_move(*view_, px(2000, 3000), Qt::LeftButton, {});
    on_mouse_up(*view_, px(2000, 2600), Qt::LeftButton, 1, {});
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Info, "vorn_lok::view::borders",
                                             "lok: table border let go in place"));

    TableSelection wide = two_by_two();
    // The right edge may go as far as 2000000, so these limits do not stop the 700000 twip move
    // set below. The refusal must come from the release itself, which tells the user through a
    // notice.
    wide.columns.limits = vorn_lok::client::TableLimits{0, 0, 0, 2000000};
    view_->table->table = wide;
    on_mouse_down(*view_, px(10000, 2100), Qt::LeftButton, 1, {});
    ASSERT_TRUE(view_->border_drag);
    view_->border_drag->current = view_->border_drag->start + 700000;
    release_table_border(*view_);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_TRUE(notices_[0].starts_with("the table border did not move: ")) << notices_[0];
    // The count covers both halves of the test: neither the border let go in place nor the refused
    // one reached the queue.
    EXPECT_EQ(view_->inputs_queued, 0u);
}

}  // namespace
