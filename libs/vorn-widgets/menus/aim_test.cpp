/*
 * Drives track_pointer through a real menu::Open, with hand-set panel bounds and a clock the tests
 * advance themselves. The fixture opens a five-row root menu, alpha_open puts it in the state with
 * a submenu showing, and move reports a pointer position over a root row. The tests then read the
 * mark, the number of open levels, the pending timer and the log. The last test checks the
 * triangle function alone.
 */
#include "vorn-widgets/menus/aim.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vorn-widgets/menus/menu_test_support.hpp"

namespace vorn_widgets::menus::aim {
namespace {

using menu::Anchored;
using menu::Bounds;
using menu::Point;
using menu::Target;
using model::Row;
using model::Spot;
using LogLevel = test::log::Level;
using namespace std::chrono_literals;
// Has to equal the target aim.cpp logs under, or the log checks find nothing.
constexpr std::string_view target = "vorn_widgets::menus::aim";

// Root rows 20 px high from x 0 to 200 in a panel at (0, 0): 0 "Alpha" and 2 "Gamma" open submenus, 1 "Beta"
// and 3 "Delta" are plain, 4 is a line of two buttons.
class PointerAim : public test::MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        Menu sub;
        sub.item(Row("Inner"));
        rows.item(Row("Alpha").set_kind(model::Submenu{sub}))
            .item(Row("Beta"))
            .item(Row("Gamma").set_kind(model::Submenu{sub}))
            .item(Row("Delta"))
            .buttons({Row("Cut").set_icon(primitives::IconName::Scissors),
                      Row("Copy").set_icon(primitives::IconName::Copy)});
        open.open(rows, Anchored{}, false);
    }
    using Menu = model::Menu;

    // "Alpha" marked with its submenu painted at `panel`, the pointer last seen on "Alpha" at (x, 10).
    void alpha_open(Bounds panel, float x) {
        // The last argument opens the submenu along with the mark, which gives the second level.
        open.mark(rows, 0, 0, 0, true);
        ASSERT_EQ(open.levels().size(), 2u);
        // Set by hand, because track_pointer skips the triangle while the bounds are zero.
        open.record_panel_bounds(1, panel);
        // Leaves (x, 10) as the tip of the triangle for the next move.
        move(0, x, 10);
    }
    void move(std::size_t row, float x, float y) {
        // The line of buttons has no row() to ask, so it counts as having no submenu.
        const bool submenu = row < rows.size() && rows[row].row() && rows[row].row()->is_submenu();
        track_pointer(open, rows, Target{0, row, 0}, submenu, x, y);
    }
    std::optional<Spot> root_mark() const { return open.levels()[0].mark; }

    Menu rows;
};

TEST_F(PointerAim, APointerHeadingIntoTheSubmenuAcrossRowsLeavesItOpen) {
    struct Crossing {
        std::size_t row;
        Point at;
    };
    struct Case {
        const char* what;
        Bounds panel;
        float start_x;
        std::vector<Crossing> crossing;
    };
    // In the first case the tip is (100, 10) and the near edge x 200, y 0 to 200. At x 150 the
    // triangle spans y 5 to 105, so (150, 25) is inside. In the steep case the tip is (300, 10):
    // at x 210 the triangle to the near edge reaches y 181 and holds (210, 90), while one drawn to
    // the far edge at x 0 would reach only y 67.
    for (const Case& c : std::vector<Case>{
             {"a submenu on the right", {200, 0, 200, 200}, 100, {{1, {150, 25}}, {2, {190, 45}}}},
             {"a submenu on the left: the near edge is its right side",
              {0, 0, 200, 200},
              300,
              {{1, {250, 25}}, {2, {210, 45}}}},
             // Steep enough to lie outside a triangle drawn to the submenu's far side.
             {"a steep move towards a submenu on the left", {0, 0, 200, 200}, 300, {{4, {210, 90}}}},
         }) {
        open.open(rows, Anchored{}, false);
        alpha_open(c.panel, c.start_x);
        // The first two cases expect the same lines, so those of an earlier case must not satisfy
        // a later one.
        test::log::capture_log::clear();
        for (const Crossing& x : c.crossing) {
            move(x.row, x.at.x, x.at.y);
            EXPECT_TRUE(logged(LogLevel::Debug, target,
                               "menu: row " + std::to_string(x.row) + " of level 0 waits on the aim"))
                << c.what;
        }
        EXPECT_EQ(root_mark(), (Spot{0, 0})) << c.what;
        EXPECT_EQ(open.levels().size(), 2u) << c.what;
        // The pointer reaches the submenu: the crossed row's hover ends and its wait is dropped.
        open.unhover(0, c.crossing.back().row, 0);
        // Well past the 300 ms aim wait, so a wait that was still pending would have moved the
        // mark.
        clock_.advance(1s);
        EXPECT_EQ(root_mark(), (Spot{0, 0})) << c.what;
        EXPECT_EQ(open.levels().size(), 2u) << c.what;
    }
}

TEST_F(PointerAim, ACrossedRowWhereThePointerRestsIsMarkedAfterTheAimWait) {
    alpha_open({200, 0, 200, 200}, 100);
    move(1, 150, 25);
    clock_.advance(200ms);
    move(2, 190, 45);  // a new row restarts the wait
    clock_.advance(200ms);
    // 400 ms after the first crossing: its own wait would have ended at 300 ms, so the second
    // crossing must have replaced it.
    EXPECT_EQ(root_mark(), (Spot{0, 0}));
    clock_.advance(99ms);
    EXPECT_EQ(root_mark(), (Spot{0, 0}));
    // 200 + 99 + 1 makes the full 300 ms since row 2 was entered.
    clock_.advance(1ms);
    EXPECT_EQ(root_mark(), (Spot{2, 0}));
    ASSERT_EQ(open.levels().size(), 2u) << "the resting row's submenu opens at once";
    EXPECT_FALSE(open.levels()[1].mark);
    EXPECT_FALSE(open.hover_timer_pending());
}

TEST_F(PointerAim, RowsOutsideTheTriangleAreMarkedAtOnce) {
    struct Case {
        const char* what;
        Bounds panel;
        bool first_move;
        Point at;
    };
    // The point (50, 30) lies behind the tip at x 100. The other two cases use (150, 25), which
    // would be inside with a painted panel and a tip at (100, 10), so the zero bounds and the
    // absent tip decide them.
    for (const Case& c : std::vector<Case>{
             {"moving away from the submenu", {200, 0, 200, 200}, false, {50, 30}},
             {"a submenu not painted yet", {0, 0, 0, 0}, false, {150, 25}},
             {"the first move after opening", {200, 0, 200, 200}, true, {150, 25}},
         }) {
        open.open(rows, Anchored{}, false);
        // alpha_open would report a move and so set a tip. The case also needs open to drop the
        // old position: a kept (150, 25) would itself be the tip and count as inside.
        if (c.first_move) {
            open.mark(rows, 0, 0, 0, true);
            open.record_panel_bounds(1, c.panel);
        } else {
            alpha_open(c.panel, 100);
        }
        move(1, c.at.x, c.at.y);
        EXPECT_EQ(root_mark(), (Spot{1, 0})) << c.what;
        EXPECT_EQ(open.levels().size(), 1u) << c.what << ": the old submenu closes";
        EXPECT_FALSE(open.hover_timer_pending()) << c.what;
    }
}

// The mark comes at once and only the submenu waits.
TEST_F(PointerAim, ASubmenuRowOpensAfterThePointerRestsOnItForTheOpenDelay) {
    move(2, 100, 45);
    EXPECT_EQ(root_mark(), (Spot{2, 0}));
    EXPECT_EQ(open.levels().size(), 1u);
    clock_.advance(100ms);
    move(2, 101, 46);  // a move on the same row leaves the pending timer running
    // 149 ms after the first move. Had the second move restarted the wait, the submenu would open
    // at 250 ms instead of 150.
    clock_.advance(49ms);
    EXPECT_EQ(open.levels().size(), 1u);
    clock_.advance(1ms);
    EXPECT_EQ(open.levels().size(), 2u);
    move(2, 102, 46);  // on the marked row with its submenu open: nothing waits
    EXPECT_FALSE(open.hover_timer_pending());
}

TEST_F(PointerAim, LeavingASubmenuRowBeforeTheOpenDelayCancelsIt) {
    move(2, 100, 45);
    move(3, 100, 65);  // another row: marked, the wait is dropped
    clock_.advance(1s);
    EXPECT_EQ(root_mark(), (Spot{3, 0}));
    EXPECT_EQ(open.levels().size(), 1u);

    move(2, 100, 45);
    open.unhover(0, 2, 0);
    clock_.advance(1s);
    EXPECT_EQ(open.levels().size(), 1u);
    // A cancelled timer never runs its callback, so not even the log line appears.
    EXPECT_FALSE(logged(LogLevel::Debug, target, "menu: the pointer left row 2 before it opened"));

    // A timer that does fire while the hover names another spot only writes its line.
    move(2, 100, 45);
    // track_pointer records this hover and returns before it reaches any cancel, so the timer for
    // row 2 still fires and finds another target.
    track_pointer(open, rows, Target{7, 0, 0}, false, 100, 200);  // a level that is not open
    clock_.advance(1s);
    EXPECT_EQ(open.levels().size(), 1u);
    EXPECT_TRUE(logged(LogLevel::Debug, target, "menu: the pointer left row 2 before it opened"));
}

TEST_F(PointerAim, AReportForALevelThatIsNotOpenIsOnlyRecorded) {
    move(1, 10, 25);
    // The submenu flag is true here, yet no wait starts, because the level check comes first.
    track_pointer(open, rows, Target{3, 1, 0}, true, 40, 50);
    EXPECT_EQ(open.hover(), std::optional<Target>(Target{3, 1, 0}));
    EXPECT_EQ(open.aim_origin(), std::optional<Point>(Point{40, 50}));
    EXPECT_EQ(root_mark(), (Spot{1, 0}));
    EXPECT_FALSE(open.hover_timer_pending());
}

TEST_F(PointerAim, ButtonsNeverStartTheOpenDelay) {
    // Row 4 covers y 80 to 100, and column 1 is the second button, "Copy".
    track_pointer(open, rows, Target{0, 4, 1}, false, 150, 85);
    EXPECT_EQ(root_mark(), (Spot{4, 1}));
    EXPECT_FALSE(open.hover_timer_pending());
}

TEST(AimTriangle, PointsOnTheEdgesCountAsInside) {
    const Point a{0, 0}, b{10, -10}, c{10, 10};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Point p;
        bool inside;
    };
    // The tip is a and the near edge runs along x 10. Edge a-c is the line y = x, so (5, 5) is on
    // it and (5, 6) just outside.
    for (const Case& k : std::vector<Case>{{{5, 0}, true},
                                           {{5, 5}, true},   // on the edge a-c
                                           {{10, 0}, true},  // on the near edge
                                           {{0, 0}, true},   // the apex
                                           {{11, 0}, false},
                                           {{5, 6}, false},
                                           {{-1, 0}, false},
                                           {{nan, 0}, false}}) {
        EXPECT_EQ(inside_triangle(a, b, c, k.p), k.inside) << k.p.x << "," << k.p.y;
        // Swapping b and c flips the signs of the cross products, so both halves of the test in
        // inside_triangle are used.
        EXPECT_EQ(inside_triangle(a, c, b, k.p), k.inside) << "either winding " << k.p.x << "," << k.p.y;
    }
}

}  // namespace
}  // namespace vorn_widgets::menus::aim
