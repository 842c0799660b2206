/*
 * Drives a bar of two menus with presses, keys, pointer moves and a stepped clock, then checks
 * which menu is open, which row is marked, where the focus sits and which actions were heard.
 * Marks are compared as {row, column} per level, level 0 being the menu under the title. A menu
 * opened by a click or by enter starts unmarked, one opened by down starts on its first row. After
 * a press on a title the tests call advance(0ms) before they look at the menu.
 */
#include "vorn-widgets/menus/bar.hpp"

#include <QKeyEvent>

#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/layout/scroll_aids.hpp"
#include "vorn-widgets/menus/view_test_support.hpp"

namespace vorn_widgets::menus::test {
namespace {

using namespace std::chrono_literals;
using vorn_qt::testing::was_logged;
using Level = vorn_platform::logging::Level;

using MenuBarTest = MenuWindowTest;

// Also covers the case between the two clicks: a press on a different title switches menus without
// closing.
TEST_F(MenuBarTest, AClickOnATitleOpensItsMenuWithNothingMarkedAndASecondClickClosesIt) {
    press(bar_->title(0));
    advance(0ms);
    ASSERT_TRUE(bar_->open().is_open());
    EXPECT_FALSE(bar_->open().levels().at(0).mark.has_value());
    ASSERT_NE(level(0), nullptr);
    EXPECT_TRUE(level(0)->isVisible());
    EXPECT_TRUE(menu_focused());
    EXPECT_TRUE(bar_->title(0)->shows_background());
    // The menu hangs under its title.
    const QRectF surface = level(0)->window_bounds();
    // Mapped into the window's coordinates, the same ones window_bounds() answers in, so the two
    // rectangles can be compared.
    const QRect title(bar_->title(0)->mapTo(window_.get(), QPoint(0, 0)), bar_->title(0)->size());
    EXPECT_EQ(surface.left(), title.left());
    // QRect::bottom() is top + height - 1: a title 24 px high at y 0 has bottom 23, so a surface
    // starting right below it at 24 passes.
    EXPECT_GT(surface.top(), title.bottom());

    press(bar_->title(1));
    advance(0ms);
    EXPECT_TRUE(bar_->open().is_open());
    EXPECT_EQ(bar_->titles().selected, 1u);
    EXPECT_EQ(level(0)->entry_count(), 2u);  // Undo, Redo

    // The same title again, with its own menu open: the level panel goes and the focus returns to
    // the document.
    press(bar_->title(1));
    advance(0ms);
    EXPECT_FALSE(bar_->open().is_open());
    EXPECT_EQ(panel()->level_count(), 0u);
    EXPECT_EQ(QApplication::focusWidget(), doc_);
}

// The focus recorded with the action is the bar, because the menu was opened from there by
// keyboard.
TEST_F(MenuBarTest, DownRightEnterRunTheChosenActionOnlyAfterTheFocusWasHandedBack) {
    bar_->setFocus();  // as a user tabs to it
    keys("down");
    ASSERT_TRUE(bar_->open().is_open());
    ASSERT_TRUE(menu_focused());
    EXPECT_EQ(bar_->open().levels().at(0).mark, (model::Spot{0, 0}));  // New
    // Moves the mark from row 0 to row 1, a submenu row, so that right opens level 1 and marks its
    // first row instead of stepping to the next title.
    keys("down");
    keys("right");
    ASSERT_EQ(bar_->open().levels().size(), 2u);
    EXPECT_EQ(bar_->open().levels().at(1).mark, (model::Spot{0, 0}));  // a.odt
    ASSERT_NE(level(1), nullptr);
    EXPECT_TRUE(level(1)->isVisible());
    // Moving and opening submenus dispatches nothing.
    EXPECT_TRUE(heard_.empty());

    keys("enter");
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].action, "test::OpenA");
    EXPECT_EQ(heard_[0].focus, bar_);
    // Recorded as the action arrived: the menu was already closed by then.
    EXPECT_FALSE(heard_[0].menu_open);
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::menus::menu", "menu: a.odt"));
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::menus::menu", "menu menu-bar: closed"));
    EXPECT_EQ(panel()->level_count(), 0u);
}

TEST_F(MenuBarTest, AClickOpenedMenuChoosesOnReleaseAndHandsTheFocusBackToTheDocument) {
    press(bar_->title(0));
    advance(0ms);
    // The menu opened unmarked, so the first down marks row 0 and three of them reach row 2.
    keys("down");
    keys("down");
    keys("down");  // Save
    // Enter held down chooses nothing: the press is swallowed and repeats are no releases.
    QWidget* handle = panel()->focus_handle();
    // Press and release are sent by hand to the panel's focus handle, so that the state between
    // them can be checked.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(handle, &down);
    // The last argument flags the event as auto-repeat, as Qt delivers for a key that is still
    // held.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(handle, &repeat);
    EXPECT_TRUE(heard_.empty());
    EXPECT_TRUE(bar_->open().is_open());
    // The same key without the repeat flag is the real release, and this one chooses.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(handle, &up);
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].action, "test::Save");
    EXPECT_EQ(heard_[0].focus, doc_);
    EXPECT_FALSE(heard_[0].menu_open);
}

// There are two titles, so one step past either end shows the wrap.
TEST_F(MenuBarTest, RightAndLeftAtTheRootLevelStepToTheNeighbouringMenuWithItsFirstRowMarked) {
    bar_->setFocus();
    keys("down");
    keys("right");  // New has no submenu: the bar steps on
    EXPECT_EQ(bar_->titles().selected, 1u);
    ASSERT_TRUE(bar_->open().is_open());
    EXPECT_EQ(bar_->open().levels().at(0).mark, (model::Spot{0, 0}));
    // Two entries tell that the second menu's rows replaced the first's.
    EXPECT_EQ(level(0)->entry_count(), 2u);
    keys("right");  // wraps to the first title
    EXPECT_EQ(bar_->titles().selected, 0u);
    keys("left");  // and back round to the last
    EXPECT_EQ(bar_->titles().selected, 1u);
    EXPECT_TRUE(menu_focused());
    // The keyboard opened this menu from the bar, so escape gives the focus back to the bar.
    keys("escape");
    EXPECT_FALSE(bar_->open().is_open());
    EXPECT_EQ(QApplication::focusWidget(), bar_);
}

TEST_F(MenuBarTest, AFocusedBarMovesItsKeyboardPositionAndOpensOnDownOrEnter) {
    bar_->setFocus();
    advance(0ms);
    EXPECT_TRUE(bar_->title(0)->shows_ring());
    struct Case {
        const char* key;
        std::size_t selected;
        bool opens;
        bool marked;
    };
    // Modifiers are not looked at: alt-right steps as right does.
    const Case cases[] = {
        {"right", 1, false, false}, {"right", 0, false, false}, {"alt-right", 1, false, false},
        {"left", 0, false, false},  {"enter", 0, true, false},  {"down", 0, true, true},
    };
    // The cases build on each other: the selected title carries over from one to the next. From
    // title 0, right gives 1, right wraps to 0, alt-right gives 1 and left gives 0, where enter
    // and down then open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The enter case leaves its menu open, and the bar must have the focus again before the
        // next key is tried.
        if (bar_->open().is_open()) {
            keys("escape");
            ASSERT_EQ(QApplication::focusWidget(), bar_);
        }
        keys(c.key);
        EXPECT_EQ(bar_->titles().selected, c.selected);
        EXPECT_EQ(bar_->open().is_open(), c.opens);
        if (c.opens) {
            EXPECT_EQ(bar_->open().levels().at(0).mark.has_value(), c.marked);
        }
        // An open menu takes the ring off its title, and a closed one leaves it at the keyboard
        // position.
        EXPECT_EQ(bar_->title(c.selected)->shows_ring(), !c.opens);
    }
}

TEST_F(MenuBarTest, AltAndF10AreLeftToTheWindow) {
    // The bar takes no keys of its own beyond the arrows, enter and space: Alt alone and F10 go on to the
    // window, and neither opens a menu.
    struct Recorder : QObject {
        std::vector<int> keys;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(e)->key());
            return false;
        }
    } recorder;
    // Qt passes a key press on to the parent widget when the receiver ignores it, so a filter on
    // the window sees the keys the bar left unused. The filter returns false and so swallows
    // nothing itself.
    window_->installEventFilter(&recorder);
    bar_->setFocus();
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(bar_, &alt);
    keys("f10");
    EXPECT_EQ(recorder.keys, (std::vector<int>{Qt::Key_Alt, Qt::Key_F10}));
    EXPECT_FALSE(bar_->open().is_open());
    EXPECT_EQ(bar_->titles().selected, 0u);
}

// With no menu open, hovering changes the title's background and nothing else.
TEST_F(MenuBarTest, HoveringAnotherTitleSwitchesMenusOnlyWhileOneIsOpen) {
    enter(bar_->title(1));
    EXPECT_FALSE(bar_->open().is_open());
    EXPECT_TRUE(bar_->title(1)->shows_background());
    // Takes the pointer off again, so that the later enter is a fresh arrival with a menu open.
    leave(bar_->title(1));
    press(bar_->title(0));
    advance(0ms);
    enter(bar_->title(1));
    advance(0ms);
    EXPECT_TRUE(bar_->open().is_open());
    EXPECT_EQ(bar_->titles().selected, 1u);
    // The switch came from the pointer, so the new menu starts unmarked as after a click.
    EXPECT_FALSE(bar_->open().levels().at(0).mark.has_value());
    EXPECT_EQ(level(0)->entry_count(), 2u);
    EXPECT_TRUE(menu_focused());
}

TEST_F(MenuBarTest, ActionRowsShowTheirBindingAndSystemMenusAreDimmed) {
    // Converts directly, without opening a menu; the window is passed for its focus, which decides
    // the captions.
    const model::Menu file = bar::convert_menu(menus()[0], window_.get());
    ASSERT_EQ(file.size(), 6u);
    EXPECT_FALSE(file[0].row()->caption.has_value());  // New has no binding
    EXPECT_EQ(file[2].row()->caption, "ctrl-s");
    EXPECT_TRUE(file[1].row()->is_submenu());
    EXPECT_EQ(file[1].row()->submenu()->size(), 4u);
    EXPECT_TRUE(std::holds_alternative<model::Separator>(file[4].value));
    // The entry the operating system would fill becomes a row that cannot be chosen.
    EXPECT_TRUE(file[5].row()->unavailable);
    const model::Menu edit = bar::convert_menu(menus()[1], window_.get());
    // A binding of two keystrokes is shown as both, joined by a space.
    EXPECT_EQ(edit[0].row()->caption, "ctrl-k ctrl-u");
}

TEST_F(MenuBarTest, RemovingTheSelectedLastMenuMakesTheNewLastOneSelected) {
    press(bar_->title(1));
    advance(0ms);
    keys("escape");
    bar_->set_menus({menus()[0]});
    // The selected index was 1 and one title is left, so it is clamped to 0.
    EXPECT_EQ(bar_->selected(), 0u);
    bar_->setFocus();
    keys("down");
    ASSERT_TRUE(bar_->open().is_open());
    // Six entries identify the remaining menu: down opened the clamped title, not the old index.
    EXPECT_EQ(level(0)->entry_count(), 6u);
}

TEST_F(MenuBarTest, APressOutsideClosesTheMenuButPressesOnTheBarAndThePanelDoNot) {
    press(bar_->title(0));
    advance(0ms);
    // The panel's padding: nothing is chosen and the menu stays.
    mouse(level(0), QEvent::MouseButtonPress, QPointF(2, 2));
    // The point (2, 2) lies within the panel's 4 px padding and so on no row.
    advance(0ms);
    EXPECT_TRUE(bar_->open().is_open());
    // The bar itself beside the titles: the bar decides, not the outside rule.
    mouse(bar_, QEvent::MouseButtonPress, QPointF(bar_->width() - 5, 5));
    advance(0ms);
    EXPECT_TRUE(bar_->open().is_open());
    press(doc_);
    advance(0ms);
    EXPECT_FALSE(bar_->open().is_open());
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::menus::menu", "menu menu-bar: closed"));
    EXPECT_TRUE(heard_.empty());
}

TEST_F(MenuBarTest, TheMenuClosesWhenTheFocusLeavesIt) {
    press(bar_->title(0));
    advance(0ms);
    ASSERT_TRUE(menu_focused());
    // The focus moves without a press, so the closing can't come from the rule for presses
    // outside.
    doc_->setFocus();
    advance(0ms);
    EXPECT_FALSE(bar_->open().is_open());
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::menus::menu", "menu menu-bar: focus left"));
    EXPECT_EQ(panel()->level_count(), 0u);
}

TEST_F(MenuBarTest, ASubmenuRowOpensAfter150MsAndAPointerHeadingIntoItKeepsItOpen) {
    press(bar_->title(0));
    advance(0ms);
    QWidget* recent = row(0, 1);
    // Near the right end of the row, from where a small move right and down heads for the submenu.
    const QPointF on_recent(recent->width() - 30, recent->height() / 2.0);
    move_over(recent, on_recent);
    // The row is marked at once; only its submenu waits.
    EXPECT_EQ(bar_->open().levels().at(0).mark, (model::Spot{1, 0}));
    // One millisecond short of the delay nothing has opened, and the next one completes the 150.
    advance(149ms);
    EXPECT_EQ(bar_->open().levels().size(), 1u);
    advance(1ms);
    advance(0ms);
    ASSERT_EQ(bar_->open().levels().size(), 2u);
    ASSERT_NE(level(1), nullptr);
    EXPECT_TRUE(level(1)->isVisible());
    advance(120ms);  // past the entry slide
    // Once the slide is over, the submenu's left edge meets the right edge of its row.
    EXPECT_EQ(level(1)->window_bounds().left(), recent->mapTo(window_.get(), QPoint(recent->width(), 0)).x());

    // Diagonally down towards the submenu, across Save: Save waits on the aim and the submenu stays.
    move_over(recent, on_recent);
    QWidget* save = row(0, 2);
    // Ten pixels to the right of the last point and one row further down, so the pointer is
    // heading for the submenu.
    move_over(save, QPointF(on_recent.x() + 10, 8));
    EXPECT_EQ(bar_->open().levels().at(0).mark, (model::Spot{1, 0}));
    EXPECT_EQ(bar_->open().levels().size(), 2u);
    EXPECT_TRUE(
        was_logged(Level::Debug, "vorn_widgets::menus::aim", "menu: row 2 of level 0 waits on the aim"));
    // The pointer goes on into the submenu: the wait is cancelled and the mark stays.
    leave(save);
    move_over(row(1, 1), QPointF(20, 10));
    // Well past any wait started above: had it not been cancelled, Save would now be marked and
    // the submenu closed.
    advance(300ms);
    EXPECT_EQ(bar_->open().levels().at(0).mark, (model::Spot{1, 0}));
    EXPECT_EQ(bar_->open().levels().at(1).mark, (model::Spot{1, 0}));

    // Away from the submenu: the row under the pointer is marked at once and the submenu closes.
    leave(row(1, 1));
    // Both points lie at x 10, far to the left of the submenu, so the path no longer heads for it.
    move_over(row(0, 3), QPointF(10, 10));
    move_over(row(0, 0), QPointF(10, 10));
    advance(0ms);
    EXPECT_EQ(bar_->open().levels().at(0).mark, (model::Spot{0, 0}));
    EXPECT_EQ(bar_->open().levels().size(), 1u);
    EXPECT_EQ(panel()->level_count(), 1u);
}

TEST_F(MenuBarTest, ALongMenuIsAtMost280PxHighAndScrollsTheMarkedRowIntoView) {
    bar::AppMenu long_menu{"Long", {}};
    // At 24 px a row, fifteen rows and 8 px of padding need 368 px, more than the 280 allowed.
    for (int i = 0; i < 15; ++i)
        long_menu.items.push_back(bar::MenuAction{"Item " + std::to_string(i), "test::New"});
    bar_->set_menus({long_menu, menus()[1]});
    bar_->setFocus();
    keys("enter");
    EXPECT_EQ(level(0)->window_bounds().height(), 280);
    // It shows that it scrolls: its bar stands from the start, the shadow at the bottom edge says more
    // rows lie below.
    auto* scroll = level(0)->findChild<layout::scroll::ScrollArea*>("scroll");
    ASSERT_NE(scroll, nullptr);
    auto* bar = scroll->findChild<layout::scroll::Scrollbar*>("scrollbar-y");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->shown());
    auto* shadow = scroll->findChild<layout::scroll_aids::ScrollShadow*>();
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->bottom_shown());
    EXPECT_FALSE(shadow->top_shown());
    // Up from an unmarked menu wraps to the end, index 14 of fifteen rows.
    keys("up");  // the last row
    ASSERT_EQ(bar_->open().levels().at(0).mark, (model::Spot{14, 0}));
    QWidget* last = row(0, 14);
    const QRectF surface = level(0)->window_bounds();
    // The row sits inside the scrolled content, so both rectangles are taken in window coordinates
    // to tell whether it was brought into view.
    const QRectF shown(last->mapTo(window_.get(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(surface.contains(shown));
    // A short menu keeps its own height.
    keys("right");
    // Two rows of 28 px and 8 px of padding make 64, below this bound of 93.
    EXPECT_LT(level(0)->window_bounds().height(), 3 * 28 + 8 + 1);
}

// LevelPanel does not wire unavailable rows, so no pressed callback runs for them.
TEST_F(MenuBarTest, PressingAnUnavailableRowDoesNothing) {
    press(bar_->title(0));
    advance(0ms);
    press(row(0, 5));  // Services
    advance(0ms);
    EXPECT_TRUE(bar_->open().is_open());
    EXPECT_FALSE(bar_->open().levels().at(0).mark.has_value());
    // The menu is still usable after the ignored press: an available row runs its action.
    press(row(0, 0));
    EXPECT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_.at(0).focus, doc_);
}

}  // namespace
}  // namespace vorn_widgets::menus::test
