/*
 * Drives one `Open` through its public calls and checks the resulting levels, marks, log lines,
 * callbacks and notifications, without showing a panel. A typical case builds the rows with
 * `file()`, opens the menu by keyboard or pointer, sends keys, presses or marks, then reads the
 * state back. The rows go in again with every key, press and mark because `Open` doesn't keep
 * them, and some cases pass a different menu the second time to play an app that rebuilt it.
 * Waiting timers run on the fixture's `clock_`, so delays pass by advancing it rather than by
 * sleeping.
 */
#include "vorn-widgets/menus/open.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vorn-widgets/menus/menu_test_support.hpp"

namespace vorn_widgets::menus::menu {
namespace {

using model::Row;
using LogLevel = test::log::Level;
// The log target the expected lines are looked up under. It has to stay equal to the one the menu
// code logs with, or the `logged` checks stop matching.
constexpr std::string_view target = "vorn_widgets::menus::menu";

// Adds nothing to the shared fixture; it gives these tests their suite name.
class OpenMenu : public test::MenuTest {};

// Returns an optional so that it compares directly with `Level::mark`: a missing mark then fails
// the expectation instead of being dereferenced.
std::optional<Spot> spot(std::size_t row, std::size_t column = 0) { return Spot{row, column}; }

TEST_F(OpenMenu, OpeningByKeyboardMarksTheFirstAvailableRowAndByPointerNothing) {
    const Menu rows = file();
    // Leftovers of an earlier pointer visit, planted before opening so that the checks below can
    // tell clearing from never having been set.
    open.set_hover(Target{0, 1, 0});
    open.set_aim_origin(Point{3, 4});
    open.start_hover_timer(std::chrono::milliseconds(10), [] { FAIL() << "a timer outlived the open"; });

    open.open(rows, Anchored{}, true);
    ASSERT_EQ(open.levels().size(), 1u);
    EXPECT_EQ(open.levels()[0].mark, spot(1)) << "the separator at row 0 is skipped";
    EXPECT_EQ(open.levels()[0].marked_label, "New");
    EXPECT_FALSE(open.hover());
    EXPECT_FALSE(open.aim_origin());
    EXPECT_FALSE(open.hover_timer_pending());
    // Goes past the 10 ms delay. A cleared pending flag alone would not show that the callback
    // stays silent.
    clock_.advance(std::chrono::milliseconds(20));

    // Opens again without closing first: the place is replaced and the keyboard mark from the
    // first opening must not survive.
    open.open(rows, At{{10, 20}}, false);
    EXPECT_EQ(open.place(), std::optional<Place>(At{{10, 20}}));
    // A default `Level` has no mark, an empty label and zero bounds, so this one comparison covers
    // every field.
    EXPECT_EQ(open.levels(), std::vector<Level>{Level{}});

    // With a separator and an unavailable row there is nothing to mark, so even a keyboard opening
    // leaves its single level unmarked.
    Menu nothing;
    nothing.separator().item(Row("Gone").set_unavailable(true));
    open.open(nothing, Anchored{}, true);
    EXPECT_EQ(open.levels(), std::vector<Level>{Level{}});
}

// Each case opens the File menu (by keyboard: "New" marked; by pointer: nothing) and presses its keys; the
// last key's answer and where the deepest mark ends are checked.
TEST_F(OpenMenu, KeysMoveTheMarkAcrossRowsButtonsAndSubmenus) {
    struct Case {
        const char* what;
        bool by_keyboard;
        std::vector<std::string> keys;
        bool used;
        std::size_t levels;
        std::optional<Spot> mark;
    };
    // The expected spots follow from the rows of `file()`. From "New" at row 1, down skips the
    // unavailable row 2 and lands on 3, the submenu row; the next down reaches the buttons at row
    // 4, column 0. Right then skips the unavailable column 1 to column 2, and another right wraps
    // to column 0. Row 6 is the last available row, which is where up from row 1 wraps to.
    const std::vector<Case> cases = {
        {"down without a mark marks the first available row", false, {"down"}, true, 1, spot(1)},
        {"up without a mark marks the last available row", false, {"up"}, true, 1, spot(6)},
        {"down skips unavailable rows", true, {"down"}, true, 1, spot(3)},
        {"down enters a button row at its first available button",
         true,
         {"down", "down"},
         true,
         1,
         spot(4, 0)},
        {"down on the last row wraps to the first", true, {"up", "down"}, true, 1, spot(1)},
        {"up on the first row wraps to the last", true, {"up"}, true, 1, spot(6)},
        {"right on a button row skips unavailable buttons",
         true,
         {"down", "down", "right"},
         true,
         1,
         spot(4, 2)},
        {"right on the last button wraps", true, {"down", "down", "right", "right"}, true, 1, spot(4, 0)},
        {"left on the first button wraps to the last", true, {"down", "down", "left"}, true, 1, spot(4, 2)},
        {"left at the root on a plain row is left to the host", true, {"left"}, false, 1, spot(1)},
        {"right on a plain row is left to the host", true, {"right"}, false, 1, spot(1)},
        {"right on a submenu row opens it marked", true, {"down", "right"}, true, 2, spot(1)},
        {"down in a submenu skips its unavailable row",
         true,
         {"down", "right", "down", "down"},
         true,
         2,
         spot(1)},
        {"left closes the submenu and the parent keeps its mark",
         true,
         {"down", "right", "left"},
         true,
         1,
         spot(3)},
        {"escape closes only the submenu", true, {"down", "right", "escape"}, true, 1, spot(3)},
        {"enter without a mark is left to the host", false, {"enter"}, false, 1, std::nullopt},
        {"space without a mark is left to the host", false, {"space"}, false, 1, std::nullopt},
        {"enter on a submenu row opens it marked", true, {"down", "enter"}, true, 2, spot(1)},
        {"other keys are left to the host", true, {"x"}, false, 1, spot(1)},
    };
    const Menu rows = file();
    for (const Case& c : cases) {
        // The same `Open` serves all cases; opening resets it to one level, so a submenu left by
        // the previous case doesn't leak in.
        open.open(rows, Anchored{}, c.by_keyboard);
        bool used = false;
        for (const auto& k : c.keys) used = open.key(rows, k, dismiss, nullptr);
        EXPECT_EQ(used, c.used) << c.what;
        // Asserted, not just expected, because `back()` on an empty vector in the next check would
        // be undefined.
        ASSERT_EQ(open.levels().size(), c.levels) << c.what;
        EXPECT_EQ(open.levels().back().mark, c.mark) << c.what;
        EXPECT_TRUE(open.is_open()) << c.what;
    }
    // Checked once after the loop because the counts add up over the cases: none of these keys may
    // choose a row or close the whole menu.
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(OpenMenu, EscapeAtTheRootClosesTheWholeMenu) {
    const Menu rows = file();
    open.open(rows, Anchored{}, true);
    // Moves from row 1 to the submenu row 3, so that right opens a second level and the first
    // escape has something to close short of the root.
    ASSERT_TRUE(open.key(rows, "down", dismiss, nullptr));
    ASSERT_TRUE(open.key(rows, "right", dismiss, nullptr));
    EXPECT_TRUE(open.key(rows, "escape", dismiss, nullptr));
    // The first escape drops the submenu inside `Open` itself. The host's callback is for closing
    // the whole menu, which the second escape asks for.
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(open.key(rows, "escape", dismiss, nullptr));
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(open.is_open());
    EXPECT_TRUE(open.levels().empty());
    EXPECT_FALSE(open.key(rows, "down", dismiss, nullptr)) << "a closed menu uses no key";
}

TEST_F(OpenMenu, KeysActOnASubmenuOpenedByThePointerWithoutAMark) {
    const Menu rows = file();
    open.open(rows, Anchored{}, false);
    // The pointer's way of opening a submenu: row 3 is marked at the root and the new level starts
    // unmarked, unlike a submenu opened with right or enter.
    open.mark(rows, 0, 3, 0, true);
    ASSERT_EQ(open.levels().size(), 2u);
    EXPECT_FALSE(open.levels()[1].mark);
    // Keys act on the deepest level. The mark on row 3 belongs to the root, so right and enter
    // find nothing to act on here and go back to the host.
    EXPECT_FALSE(open.key(rows, "right", dismiss, nullptr));
    EXPECT_FALSE(open.key(rows, "enter", dismiss, nullptr));
    EXPECT_TRUE(open.key(rows, "down", dismiss, nullptr));
    EXPECT_EQ(open.levels()[1].mark, spot(1));
    EXPECT_EQ(open.levels()[1].marked_label, "a.odt");
}

TEST_F(OpenMenu, ArrowsInALevelWithoutMarkableRowsAreUsedAndMarkNothing) {
    // Two ways for a level to have nothing markable: no rows at all, and rows that are just a
    // separator and an unavailable item. A search for the next available row must end in both.
    Menu empty_sub;
    Menu dead_sub;
    dead_sub.separator().item(Row("Off").set_unavailable(true));
    Menu rows;
    rows.item(Row("Empty").set_kind(model::Submenu{empty_sub}))
        .item(Row("Dead").set_kind(model::Submenu{dead_sub}));
    for (std::size_t row : {0u, 1u})
        for (const char* k : {"down", "up"}) {
            open.open(rows, Anchored{}, false);
            open.mark(rows, 0, row, 0, true);
            // The arrow counts as used though no mark appears, so the host doesn't act on it while
            // the submenu is open.
            EXPECT_TRUE(open.key(rows, k, dismiss, nullptr)) << row << " " << k;
            ASSERT_EQ(open.levels().size(), 2u);
            EXPECT_FALSE(open.levels()[1].mark) << row << " " << k;
        }
}

TEST_F(OpenMenu, ChoosingARowClosesTheMenuAndHandsFocusBackBeforeItsHandlerRuns) {
    const Menu rows = file();
    for (const char* k : {"enter", "space"}) {
        chosen.clear();
        std::vector<std::string> order;
        open.open(rows, Anchored{}, true);
        // Stored anew in each round because closing uses it up. It captures this round's `order`,
        // so it has to run before the round ends.
        open.set_hand_back([&] { order.push_back("hand back"); });
        for (int i = 0; i < 3; ++i) open.key(rows, "down", dismiss, nullptr);  // Recent, buttons, Autosave
        ASSERT_EQ(open.levels()[0].mark, spot(5));
        // Without this, the "menu: Autosave" line logged for enter would also satisfy the check
        // for space.
        test::log::capture_log::clear();
        EXPECT_TRUE(open.key(rows, k, dismiss, nullptr));
        EXPECT_EQ(chosen, std::vector<std::string>{"Autosave"}) << k;
        EXPECT_FALSE(open_when_chosen) << "the menu was still open when the handler ran";
        EXPECT_EQ(order, std::vector<std::string>{"hand back"});
        EXPECT_TRUE(logged(LogLevel::Info, target, "menu: Autosave"));
        EXPECT_FALSE(open.has_hand_back()) << "the hand-back is used once";
    }
}

TEST_F(OpenMenu, PressingAButtonRunsThatButton) {
    const Menu rows = file();
    open.open(rows, Anchored{}, false);
    // A press names its spot directly, so it needs no earlier mark. Column 2 picks the third
    // button of row 4, and the menu closes once.
    open.press(rows, 0, 4, 2, dismiss, nullptr);
    EXPECT_EQ(chosen, std::vector<std::string>{"Paste"});
    EXPECT_EQ(dismissed, 1);
}

TEST_F(OpenMenu, PressingUnavailableSpotsChoosesNothing) {
    const Menu rows = file();
    open.open(rows, Anchored{}, false);
    open.press(rows, 0, 2, 0, dismiss, nullptr);  // "Open"
    open.press(rows, 0, 4, 1, dismiss, nullptr);  // "Copy"
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(open.is_open());

    // A marked row that turned unavailable since it was marked: enter is used but chooses nothing.
    open.open(rows, Anchored{}, true);
    // Keeps "New" at index 1 behind a separator, so the mark set a moment ago still finds its row.
    // No revalidation runs in between, which leaves it to the key to notice that the row is
    // unavailable now.
    Menu changed;
    changed.separator().item(Row("New").set_unavailable(true));
    EXPECT_TRUE(open.key(changed, "enter", dismiss, nullptr));
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(open.is_open());
}

TEST_F(OpenMenu, PressingAnOpenSubmenuRowOpensItAgainWithItsFirstSpotMarked) {
    const Menu rows = file();
    open.open(rows, Anchored{}, false);
    open.mark(rows, 0, 3, 0, true);
    // Moves the submenu's mark to row 1 and then to row 2, so that the press below has to visibly
    // bring it back to row 1.
    open.key(rows, "down", dismiss, nullptr);
    open.key(rows, "down", dismiss, nullptr);
    ASSERT_EQ(open.levels()[1].mark, spot(2));
    open.press(rows, 0, 3, 0, dismiss, nullptr);
    ASSERT_EQ(open.levels().size(), 2u);
    EXPECT_EQ(open.levels()[0].mark, spot(3));
    EXPECT_EQ(open.levels()[1].mark, spot(1));
    EXPECT_EQ(open.levels()[1].marked_label, "a.odt");
}

TEST_F(OpenMenu, StalePressesAndMarksAreDroppedWithADebugLine) {
    const Menu rows = file();
    open.open(rows, Anchored{}, true);
    // A copy on purpose: `levels()` returns a reference, and comparing that with itself at the end
    // would pass whatever had changed.
    const std::vector<Level> before = open.levels();
    // Three kinds of stale press: a row past the end, a level that isn't open, and a column that
    // the plain row 1 doesn't have. The mark after them aims at level 2 while just the root is
    // open.
    open.press(rows, 0, 40, 0, dismiss, nullptr);
    open.press(rows, 1, 1, 0, dismiss, nullptr);
    open.press(rows, 0, 1, 3, dismiss, nullptr);
    open.mark(rows, 2, 1, 0, false);
    EXPECT_TRUE(
        logged(LogLevel::Debug, target, "menu: a press from an older frame found row 40:0 of level 0 gone"));
    EXPECT_TRUE(
        logged(LogLevel::Debug, target, "menu: a press from an older frame found row 1:0 of level 1 gone"));
    EXPECT_TRUE(
        logged(LogLevel::Debug, target, "menu: a press from an older frame found row 1:3 of level 0 gone"));
    EXPECT_TRUE(logged(LogLevel::Debug, target, "menu: level 2 closed before its mark"));
    EXPECT_EQ(open.levels(), before);
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(OpenMenu, MarkingAnotherRowForgetsThePaintedRowAndClosesDeeperLevels) {
    const Menu rows = file();
    open.open(rows, Anchored{}, false);
    open.mark(rows, 0, 3, 0, true);
    EXPECT_TRUE(open.record_row_bounds(0, {1, 2, 3, 4}));
    EXPECT_FALSE(open.record_row_bounds(0, {1, 2, 3, 4}));
    // Marks the same spot without opening its submenu: level 1 closes, but the row hasn't moved,
    // so its painted bounds still hold.
    open.mark(rows, 0, 3, 0, false);
    EXPECT_EQ(open.levels().size(), 1u);
    EXPECT_EQ(open.levels()[0].row_bounds, (Bounds{1, 2, 3, 4})) << "the same row keeps its bounds";
    open.mark(rows, 0, 5, 0, false);
    // The old bounds described row 3. Zero means not painted yet, and the panel holds a submenu
    // back while its parent row's bounds are zero, so it can't be placed beside the wrong row.
    EXPECT_TRUE(open.levels()[0].row_bounds.is_zero());
    EXPECT_EQ(open.levels()[0].marked_label, "Autosave");
}

TEST_F(OpenMenu, RevalidationClearsMarksWhoseRowsChangedAndClosesTheLevelsAbove) {
    using Edit = std::function<Menu()>;
    struct Case {
        const char* what;
        Edit edit;
        std::size_t levels;
        bool root_marked;
        bool logs;
    };
    const std::vector<Case> cases = {
        {"unchanged rows keep everything", [&] { return file(); }, 2, true, false},
        {"a renamed submenu row loses its mark and its submenu",
         [&] {
             // The submenu row stays at index 3, so its label is the one thing that tells the mark
             // it no longer means the same row.
             Menu m;
             m.separator()
                 .item(Row("New"))
                 .item(Row("Open"))
                 .item(Row("Recent files").set_kind(model::Submenu{}));
             return m;
         },
         1, false, true},
        {"a removed row loses its mark", [&] { return Menu().item(Row("New")); }, 1, false, true},
        {"an unavailable submenu row loses its mark",
         [&] {
             // Index and label both match the mark here; being unavailable is enough to lose it.
             Menu m;
             m.separator()
                 .item(Row("New"))
                 .item(Row("Open"))
                 .item(Row("Recent").set_kind(model::Submenu{}).set_unavailable(true));
             return m;
         },
         1, false, true},
        {"a renamed row in the submenu clears the submenu's mark only", [&] { return file("z.odt"); }, 2,
         true, true},
    };
    for (const Case& c : cases) {
        const Menu rows = file();
        open.open(rows, Anchored{}, true);
        open.key(rows, "down", dismiss, nullptr);
        open.key(rows, "right", dismiss, nullptr);
        ASSERT_EQ(open.levels().size(), 2u);
        test::log::capture_log::clear();
        int notified = 0;
        auto conn = QObject::connect(&open, &Open::changed, [&] { ++notified; });
        // The edited menu is a temporary that dies with this call, which is fine because `Open`
        // keeps no rows.
        open.revalidate(c.edit(), "file");
        // The connection has no context object, so it would outlive this round and write to a dead
        // `notified` when the next round opens the menu.
        QObject::disconnect(conn);
        ASSERT_EQ(open.levels().size(), c.levels) << c.what;
        EXPECT_EQ(open.levels()[0].mark.has_value(), c.root_marked) << c.what;
        if (c.levels == 2) {
            // With two levels left, the submenu's mark survives exactly when nothing changed,
            // which is also when nothing is logged.
            EXPECT_EQ(open.levels()[1].mark.has_value(), !c.logs) << c.what;
        }
        if (!open.levels().back().mark) {
            EXPECT_EQ(open.levels().back().marked_label, "") << c.what;
        }
        EXPECT_EQ(logged(LogLevel::Info, target, "menu file: rows changed while open"), c.logs) << c.what;
        // The panel revalidates in the middle of a redraw, and `changed` would make it schedule
        // another one.
        EXPECT_EQ(notified, 0) << c.what;
    }
}

TEST_F(OpenMenu, UnhoverForgetsOnlyTheHoveredSpot) {
    const Menu rows = file();
    open.open(rows, Anchored{}, false);
    int fired = 0;
    open.set_hover(Target{0, 3, 0});
    open.start_hover_timer(std::chrono::milliseconds(150), [&] { ++fired; });
    // A leave for another row, such as one arriving after the pointer has already entered row 3,
    // must not cancel the wait of the row now hovered.
    open.unhover(0, 1, 0);
    EXPECT_EQ(open.hover(), std::optional<Target>(Target{0, 3, 0}));
    EXPECT_TRUE(open.hover_timer_pending());
    open.unhover(0, 3, 0);
    EXPECT_FALSE(open.hover());
    EXPECT_FALSE(open.hover_timer_pending());
    clock_.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(fired, 0);
}

TEST_F(OpenMenu, KeysAndPressesCancelAWaitingTimer) {
    const Menu rows = file();
    int fired = 0;
    // Round 0 sends a key and round 1 a press; both must drop the timer whether or not they do
    // anything else.
    for (int way = 0; way < 2; ++way) {
        open.open(rows, Anchored{}, false);
        open.start_hover_timer(std::chrono::milliseconds(150), [&] { ++fired; });
        if (way == 0)
            open.key(rows, "x", dismiss, nullptr);  // even an unused key
        else
            open.press(rows, 0, 3, 0, dismiss, nullptr);
        EXPECT_FALSE(open.hover_timer_pending());
    }
    // One advance past 150 ms covers the timers of both rounds.
    clock_.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(fired, 0);
}

TEST_F(OpenMenu, BoundsAreStoredOnlyWhenTheyChange) {
    int notified = 0;
    QObject::connect(&open, &Open::changed, [&] { ++notified; });
    open.set_anchor({1, 2, 3, 4});
    open.set_anchor({1, 2, 3, 4});
    EXPECT_EQ(notified, 1);

    // `seen` and `anchor` are the values expected after the call, `changed` is its answer.
    struct Case {
        Bounds bounds;
        bool commit;
        bool changed;
        Bounds seen, anchor;
    };
    const Bounds a{0, 0, 100, 20}, b{0, 30, 100, 20};
    const Bounds start{1, 2, 3, 4};
    // The order matters, as each step starts from the state the one before left. In the third step
    // `a` has already been seen, yet the answer is true because committing moves the anchor from
    // `start` to `a`; repeating it changes neither and answers false.
    for (const Case& c :
         std::vector<Case>{{a, false, true, a, start},  // new bounds seen, anchor untouched
                           {a, false, false, a, start},
                           {a, true, true, a, a},  // same as seen, committed: the anchor moves
                           {a, true, false, a, a},
                           {b, true, true, b, b}}) {
        EXPECT_EQ(open.record_host_bounds(c.bounds, c.commit), c.changed);
        EXPECT_EQ(open.seen_anchor(), c.seen);
        EXPECT_EQ(open.anchor(), c.anchor);
    }
    EXPECT_EQ(notified, 1) << "recording bounds does not notify";
    EXPECT_FALSE(open.record_panel_bounds(0, a)) << "no level is open";
}

TEST_F(OpenMenu, ButtonRowMarkedFollowsTheDeepestMark) {
    const Menu rows = file();
    open.open(rows, Anchored{}, true);
    EXPECT_FALSE(open.button_row_marked(rows));
    // Two downs go from row 1 over the submenu row 3 to the buttons at row 4.
    open.key(rows, "down", dismiss, nullptr);
    open.key(rows, "down", dismiss, nullptr);
    EXPECT_TRUE(open.button_row_marked(rows));
    open.close();
    // With no level open there is no mark to follow. The panel relies on this answer to decide
    // whether left and right go to the menu or stay with the filter's caret.
    EXPECT_FALSE(open.button_row_marked(rows));
}

TEST_F(OpenMenu, ClosingClearsEverythingAndHandsBackOnce) {
    const Menu rows = file();
    int handed = 0;
    open.open(rows, At{{5, 5}}, true);
    open.set_hand_back([&] { ++handed; });
    open.set_hover(Target{0, 1, 0});
    open.set_aim_origin(Point{1, 1});
    open.close();
    // The second close finds the hand-back already used, so focus isn't moved again after the user
    // has gone on elsewhere.
    open.close();
    EXPECT_EQ(handed, 1);
    EXPECT_FALSE(open.is_open());
    EXPECT_TRUE(open.levels().empty());
    EXPECT_FALSE(open.hover());
    EXPECT_FALSE(open.aim_origin());
}

}  // namespace
}  // namespace vorn_widgets::menus::menu
