/*
 * Checks the menu model on small hand-built menus: what the builder stores, what copies share, and
 * which spots the mark can reach. The helpers supply available and unavailable rows and buttons,
 * and mixed() combines them into one menu whose row numbers several tests rely on. The query tests
 * run tables of cases, printing the failing input, and the last test checks that invalid button
 * rows stop the program.
 */
#include "vorn-widgets/menus/model.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorn_widgets::menus::model {
namespace {

using primitives::IconName;

Row off(std::string label) { return Row(std::move(label)).set_unavailable(true); }
// Buttons need an icon to be accepted by Menu::buttons, so the helper sets one; which icon it is
// does not matter to the tests.
Row button(std::string label, bool available = true) {
    return Row(std::move(label)).set_icon(IconName::Copy).set_unavailable(!available);
}

// Rows: 0 separator, 1 header, 2 unavailable, 3 plain, 4 buttons (off, on, off), 5 buttons all off,
// 6 unavailable submenu with available rows, 7 submenu, 8 separator.
Menu mixed() {
    // The same submenu is placed under an unavailable and an available row, so only the state of
    // the outer row can make their results differ. Changing the order of the entries below shifts
    // the row numbers written into the case tables.
    Menu sub;
    sub.item(Row("Inner"));
    Menu menu;
    menu.separator()
        .header("Edit")
        .item(off("Undo"))
        .item(Row("Cut"))
        .buttons({button("A", false), button("B"), button("C", false)})
        .buttons({button("D", false), button("E", false)})
        .item(off("Recent").set_kind(Submenu{sub}))
        .item(Row("More").set_kind(Submenu{sub}))
        .separator();
    return menu;
}

TEST(MenuModel, EntriesKeepTheirKindsAndFieldsInOrder) {
    Menu sub;
    sub.item(Row("Inner"));
    Menu menu;
    menu.item(Row("Save").set_caption("secondary-s").set_icon(IconName::Save))
        .item(Row("Autosave").set_kind(Check{true}))
        .item(Row("Wide").set_kind(Choice{false}).set_matches({{0, 2}}))
        .separator()
        .header("Recent")
        .item(Row("Open Recent").set_kind(Submenu{sub}))
        .buttons({button("Copy")});

    ASSERT_EQ(menu.size(), 7u);
    EXPECT_EQ(menu[0].row()->caption, std::optional<std::string>("secondary-s"));
    EXPECT_EQ(menu[0].row()->icon, IconName::Save);
    EXPECT_TRUE(std::get<Check>(menu[1].row()->kind).checked);
    EXPECT_FALSE(std::get<Choice>(menu[2].row()->kind).selected);
    // The extra parentheses keep the comma inside the braces from being read as a macro argument
    // separator.
    EXPECT_EQ(menu[2].row()->matches, (typography::ByteRanges{{0, 2}}));
    EXPECT_TRUE(std::holds_alternative<Separator>(menu[3].value));
    EXPECT_EQ(std::get<Header>(menu[4].value).caption, "Recent");
    ASSERT_NE(menu[5].row()->submenu(), nullptr);
    // The submenu is stored by value in the row, so its entries are reached through the outer
    // menu.
    EXPECT_EQ((*menu[5].row()->submenu())[0].row()->label, "Inner");
    EXPECT_EQ(menu[6].button_row()->buttons.at(0).label, "Copy");
    // A later caption replaces an earlier one.
    EXPECT_EQ(Row("x").set_caption("a").set_caption("b").caption, std::optional<std::string>("b"));
}

TEST(MenuModel, ClonesShareTheirHandlers) {
    int runs = 0;
    Menu menu;
    menu.item(Row("Go").set_handler([&](QWidget*) { ++runs; }));
    const Menu copy = menu;
    // Comparing the handlers compares the pointers, so equality means one shared function and not
    // two equal copies.
    EXPECT_EQ(copy[0].row()->handler, menu[0].row()->handler);
    (*copy[0].row()->handler)(nullptr);
    // Running the handler through the copy changes the counter captured for the original.
    EXPECT_EQ(runs, 1);
}

TEST(MenuModel, RowsThatTakeTheMarkAndTheirFirstSpots) {
    const Menu menu = mixed();
    struct Case {
        std::size_t row;
        bool takes;
        // The column expected from first_spot; empty exactly where the entry does not take the
        // mark. Row 4 expects 1 because its button 0 is unavailable, and row 99 lies past the end.
        std::optional<std::size_t> first;
    };
    for (const Case& c : std::vector<Case>{{0, false, {}},
                                           {1, false, {}},
                                           {2, false, {}},
                                           {3, true, 0},
                                           {4, true, 1},
                                           {5, false, {}},
                                           {6, false, {}},
                                           {7, true, 0},
                                           {8, false, {}},
                                           {99, false, {}}}) {
        EXPECT_EQ(takes_mark(menu, c.row), c.takes) << "row " << c.row;
        EXPECT_EQ(first_spot(menu, c.row), c.first) << "row " << c.row;
    }
}

TEST(MenuModel, NextSpotWrapsOverAvailableButtonsOnly) {
    Menu menu;
    // Row 1 has a gap in the middle and row 2 a single button, which covers skipping, wrapping and
    // coming back to the start.
    menu.item(Row("Plain")).buttons({button("A"), button("B", false), button("C")}).buttons({button("Solo")});
    struct Case {
        std::size_t row, column;
        int step;
        std::optional<std::size_t> next;
    };
    for (const Case& c : std::vector<Case>{{0, 0, +1, {}},  // a plain row has no buttons
                                           {1, 0, +1, 2},   // skips the unavailable middle button
                                           {1, 2, +1, 0},   // wraps past the end
                                           {1, 0, -1, 2},   // wraps back from the first
                                           {2, 0, +1, 0},   // the only button answers itself
                                           {2, 0, -1, 0},
                                           {7, 0, +1, {}}}) {
        EXPECT_EQ(next_spot(menu, c.row, c.column, c.step), c.next)
            << "row " << c.row << " column " << c.column << " step " << c.step;
    }
}

TEST(MenuModel, FindRowWalksWithWrapAroundToRowsThatTakeTheMark) {
    // From 7 forward the walk passes 8, 0, 1 and 2 before it finds 3; from 3 backward it passes 2,
    // 1, 0 and 8 before it finds 7.
    const Menu menu = mixed();  // rows 3, 4 and 7 take the mark
    Menu plain;
    plain.item(Row("First")).item(Row("Second"));
    Menu separators;
    // A menu of separators only has a size but no row to mark, so the walk must end after one
    // round.
    separators.separator().separator();
    struct Case {
        // A pointer lets each case name its menu without copying it; the menus outlive the table.
        const Menu* menu;
        std::optional<std::size_t> start;
        int step;
        std::optional<std::size_t> found;
    };
    for (const Case& c : std::vector<Case>{{&menu, {}, +1, 3},
                                           {&menu, {}, -1, 7},
                                           {&menu, 3, +1, 4},
                                           {&menu, 4, +1, 7},
                                           {&menu, 7, +1, 3},
                                           {&menu, 3, -1, 7},
                                           {&plain, {}, +1, 0},
                                           {&plain, {}, -1, 1},
                                           {&separators, {}, +1, {}},
                                           {&separators, 0, -1, {}}}) {
        EXPECT_EQ(find_row(*c.menu, c.start, c.step), c.found)
            << "start " << (c.start ? std::to_string(*c.start) : "none") << " step " << c.step;
    }
    Menu single;
    single.item(Row("Only"));
    // With one entry, (0 + 1) % 1 is 0, so the only candidate is the start.
    EXPECT_EQ(find_row(single, 0, +1), 0u) << "the start itself is tried last";
    EXPECT_EQ(find_row(Menu{}, std::nullopt, +1), std::nullopt);
    // A start in an empty menu must be answered before it is reduced by the count of zero.
    EXPECT_EQ(find_row(Menu{}, 0, -1), std::nullopt);
}

TEST(MenuModel, RowAtNamesRowsAndButtonsOnly) {
    const Menu menu = mixed();
    EXPECT_EQ(row_at(menu, {3, 0})->label, "Cut");
    // A row entry has only column 0, so column 1 names nothing although the row exists.
    EXPECT_EQ(row_at(menu, {3, 1}), nullptr);
    // Button "C" is unavailable and still found: row_at reports what is at a spot, not whether it
    // can be chosen.
    EXPECT_EQ(row_at(menu, {4, 2})->label, "C");
    EXPECT_EQ(row_at(menu, {4, 3}), nullptr);
    EXPECT_EQ(row_at(menu, {0, 0}), nullptr);
    EXPECT_EQ(row_at(menu, {1, 0}), nullptr);
    EXPECT_EQ(row_at(menu, {40, 0}), nullptr);
}

TEST(MenuModelDeathTest, ButtonRowsRefuseBrokenButtons) {
    EXPECT_DEATH(Menu().buttons({}), "a button row holds buttons");
    // The first button is valid, so the message has to name the second, which lacks an icon.
    EXPECT_DEATH(Menu().buttons({button("Copy"), Row("Paste")}), "menu button Paste needs an icon and runs");
    // This button has its icon and fails on its kind alone.
    EXPECT_DEATH(Menu().buttons({button("More").set_kind(Check{true})}),
                 "menu button More needs an icon and runs");
}

}  // namespace
}  // namespace vorn_widgets::menus::model
