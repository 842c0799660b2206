/*
 * Drives list rows and lists as real widgets: synthetic mouse and key events go in, and the checks
 * read back selection reports, geometry, colours, accessibility data and log lines. Single rows
 * and the plain list are checked directly. The selectable list is checked through a fixture that
 * plays its owner, recording each reported selection and handing it straight back. Tests therefore
 * see the whole loop from input to report to echoed selection, and a test that calls make again or
 * counts reports has to clear the recorded changes first.
 */
#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>

#include <memory>
#include <vector>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/lists/item.hpp"
#include "vorn-widgets/lists/select.hpp"

namespace vorn_widgets::lists {
namespace {

using item::List;
using item::ListItem;
using select::SelectableList;
using select::SelectMode;
using vorn_qt::testing::logged;

// The events are sent synchronously, so their effects can be checked as soon as this returns. With
// `twice` the order is press, release, double click, release, which is how Qt delivers a double
// click: the second press arrives as MouseButtonDblClick. The point (4, 4) has to lie inside the
// widget.
void click(QWidget* w, Qt::KeyboardModifiers mods = Qt::NoModifier, bool twice = false) {
    const QPointF at(4, 4);
    const auto send = [&](QEvent::Type type) {
        // The last button argument is the state after the event, so a release reports no button
        // held while the presses report the left one.
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    if (!twice) return;
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
}

// Sends one key press (and its release when `release`), answering whether the list accepted the press.
bool key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, QString text = {}) {
    QKeyEvent e(QEvent::KeyPress, k, mods, text);
    // A key event starts out accepted. Clearing the flag first means a true result can only come
    // from a handler that took the key.
    e.setAccepted(false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}
void release(QWidget* w, Qt::Key k) {
    QKeyEvent e(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// Works for lowercase a to z only, since the key code is the offset from 'a': 'c' gives Key_A + 2,
// which is Key_C, with the text "c".
bool type(QWidget* w, char c) {
    return key(w, Qt::Key(Qt::Key_A + (c - 'a')), Qt::NoModifier, QString(QChar(c)));
}

class ListItemTest : public test::KitTest {};

// Each case is one mix of flags with the look it must give. The empty ring value is a default
// colour, expected on every row that is not current, and the pointer shape has to agree with
// `clickable`.
TEST_F(ListItemTest, StatesPickTheBackgroundRingAndPointer) {
    const auto& pal = theme::Theme::global().palette;
    struct Case {
        bool selected, current, disabled, handler, hovered;
        std::optional<theme::Hsla> background;
        theme::Hsla ring;
        bool clickable;
    };
    const std::vector<Case> cases = {
        {false, false, false, false, true, std::nullopt, {}, false},  // no handler: no hover look
        {false, false, false, true, true, pal.hover, {}, true},
        {true, false, false, true, true, pal.active, {}, true},  // selected keeps `active` under the pointer
        {false, true, false, false, false, std::nullopt, pal.focus, false},
        {false, false, true, true, true, std::nullopt, {}, false},  // disabled drops its handler
    };
    for (const auto& c : cases) {
        ListItem row("row", "Row");
        if (c.handler) row.on_click([](const item::Click&) {});
        row.selected(c.selected).current(c.current).disabled(c.disabled);
        // Sets Qt's own hover flag by hand, so the hover look can be checked without showing the
        // row or moving a pointer.
        row.setAttribute(Qt::WA_UnderMouse, c.hovered);
        EXPECT_EQ(row.background(), c.background);
        EXPECT_EQ(row.border_color(), c.ring);
        EXPECT_EQ(row.clickable(), c.clickable);
        EXPECT_EQ(row.cursor().shape(), c.clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

// Both ways in, a mouse click and a direct press(), must leave the count at 0 while the row is
// disabled. The handler is set before disabling and never set again, so the single click counted
// at the end shows that enabling the row brings it back.
TEST_F(ListItemTest, ADisabledRowIsHalfFadedAndIgnoresClicks) {
    int clicks = 0;
    ListItem row("row", "Row");
    row.on_click([&](const item::Click&) { ++clicks; }).disabled(true);
    row.resize(200, 32);
    click(&row);
    row.press();
    EXPECT_EQ(clicks, 0);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(row.graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.5);
    EXPECT_EQ(row.accessibleDescription(), "Unavailable");
    row.disabled(false);
    click(&row);
    EXPECT_EQ(clicks, 1);
    // The fade has to be removed on enabling, not merely set to full opacity.
    EXPECT_EQ(row.graphicsEffect(), nullptr);
}

// The density is set before the row is built, and the minimum height is then read from the new
// row. The size hint is taken before and after current(true), because a ring that added height
// would make rows jump as the cursor moves through a list.
TEST_F(ListItemTest, RowsAreAtLeastTheDensityHeightAndTheRingNeverResizesThem) {
    for (auto [density, px] : {std::pair{theme::Density::Compact, 28},
                               {theme::Density::Regular, 32},
                               {theme::Density::Comfortable, 36}}) {
        theme::Theme::global().density = density;
        ListItem one("one", "Label");
        EXPECT_EQ(one.minimumHeight(), px);
        const int plain = one.sizeHint().height();
        one.current(true);
        EXPECT_EQ(one.sizeHint().height(), plain);
        ListItem three("three", "Label");
        three.detail("Detail").note("Note");
        EXPECT_GT(three.sizeHint().height(), px);
    }
}

// The label is 20 copies of 18 characters, far wider than 240 px, so it must wrap and make the row
// taller than the minimum.
TEST_F(ListItemTest, ALongLabelWrapsAndNeverPushesTheTrailingOut) {
    ListItem row("row", QString("a very long label ").repeated(20));
    auto* trailing = new QLabel("12:30");
    row.trailing(trailing).detail("detail");
    row.resize(240, row.heightForWidth(240));
    row.show();
    QApplication::processEvents();
    // QRect::right() is the last column inside the rectangle. With a width of 240 the limit is
    // 227, which leaves columns 228 to 239, 12 px, free at the right edge.
    EXPECT_LE(trailing->geometry().right(), row.width() - 13);
    EXPECT_GT(row.heightForWidth(240), ListItem::min_height());
}

// A rule belongs to the child below it, so the first child has none: three rows give rules at 1
// and 2, and one row gives none. The rules take the place of the gap, hence spacing 0 when divided
// and 2 when not.
TEST_F(ListItemTest, DividedListsRuleBetweenChildrenUndividedOnesGap) {
    for (int n : {1, 3}) {
        List list;
        list.divided(true);
        std::vector<QWidget*> rows;
        for (int i = 0; i < n; ++i) rows.push_back(new ListItem("r", "Row"));
        list.add(rows);
        int rules = 0;
        for (int i = 0; i < list.count(); ++i) rules += list.ruled(i);
        EXPECT_EQ(rules, n - 1);
        EXPECT_FALSE(list.ruled(0));
        EXPECT_EQ(list.layout()->spacing(), 0);
    }
    List plain;
    plain.add(new ListItem("a", "A")).add(new ListItem("b", "B"));
    EXPECT_FALSE(plain.ruled(1));
    EXPECT_EQ(plain.layout()->spacing(), 2);
}

TEST_F(ListItemTest, AccessibilityReportsRoleNameSelectionAndAvailability) {
    ListItem row("row", "Comments");
    row.selected(true).disabled(true);
    auto* a = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::ListItem);
    EXPECT_EQ(a->text(QAccessible::Name), "Comments");
    EXPECT_EQ(a->text(QAccessible::Description), "Unavailable");
    EXPECT_TRUE(a->state().selected);
    EXPECT_TRUE(a->state().disabled);
}

// An owner that stores what the list reports and passes it back, as a view does.
class SelectableListTest : public test::KitTest {
  protected:
    // Each make() replaces the list and destroys the previous one, so row pointers from before
    // that call are dead.
    std::unique_ptr<SelectableList> list;
    // Every selection the list reported, oldest first. make() does not clear it, so a test that
    // builds a second list clears it by hand.
    std::vector<QStringList> changes;
    std::vector<QString> activated;

    // Keys are the lowercased labels, so "Apple" is stored under "apple". `disabled` holds row
    // indexes, not keys.
    void make(const QStringList& labels, bool multiple = false, std::vector<int> disabled = {}) {
        list = std::make_unique<SelectableList>("things");
        list->multiple(multiple).label("Things");
        for (int i = 0; i < labels.size(); ++i) {
            auto* row = new ListItem(QString("row-%1").arg(i).toStdString(), labels[i]);
            row->disabled(std::find(disabled.begin(), disabled.end(), i) != disabled.end());
            list->item(labels[i].toLower(), row);
        }
        // The echo arrives while the list is still inside its own report, so set_selected must
        // cope with being called from there and must not report again, or this would recurse.
        list->on_change([this](const QStringList& keys) {
            changes.push_back(keys);
            list->set_selected(keys);
        });
        list->on_activate([this](const QString& k) { activated.push_back(k); });
        list->resize(200, 400);
        list->show();
        list->setFocus();
        // Lets the pending show and layout events run, so the rows have real geometry before a
        // test clicks or scrolls.
        QApplication::processEvents();
    }
    // An empty answer can mean that nothing was reported or that an empty selection was. Tests
    // that need to tell them apart look at `changes`.
    QStringList last() const { return changes.empty() ? QStringList{} : changes.back(); }
};

TEST_F(SelectableListTest, ClicksAndKeysSelectByMode) {
    struct Case {
        const char* what;
        bool multiple;
        QStringList before;  // the owner's selection; the cursor and anchor go to its first key
        int at;
        SelectMode mode;
        QStringList after;
    };
    // Entry c at index 2 is disabled throughout. For "range from the anchor" the anchor is b at 1
    // and the target is 4, so indexes 1 to 4 are taken without 2, giving b, d, e. The backwards
    // range gives the same keys in list order, not in the order walked. Replacing on c itself
    // reports an empty selection, yet the cursor still moves there.
    const std::vector<Case> cases = {
        {"replace", true, {"b", "c"}, 3, SelectMode::Replace, {"d"}},
        {"toggle adds", true, {"b"}, 3, SelectMode::Toggle, {"b", "d"}},
        {"toggle removes", true, {"b", "d"}, 3, SelectMode::Toggle, {"b"}},
        {"range from the anchor", true, {"b"}, 4, SelectMode::Range, {"b", "d", "e"}},  // c is disabled
        {"range backwards", true, {"e"}, 1, SelectMode::Range, {"b", "d", "e"}},
        {"all keeps a selected disabled entry", true, {"c"}, 0, SelectMode::All, {"a", "b", "c", "d", "e"}},
        {"all skips the others", true, {"a"}, 0, SelectMode::All, {"a", "b", "d", "e"}},
        {"single toggle replaces", false, {"b"}, 3, SelectMode::Toggle, {"d"}},
        {"single range replaces", false, {"b"}, 4, SelectMode::Range, {"e"}},
        {"replace on a disabled entry", true, {"a"}, 2, SelectMode::Replace, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        changes.clear();
        make({"A", "B", "C", "D", "E"}, c.multiple, {2});
        list->set_selected(c.before);
        list->select(std::size_t(c.at), c.mode);
        // Exactly one report covers both calls above: the owner's set_selected must stay silent
        // and select must report once, even with the echo in between.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(last(), c.after);
        EXPECT_EQ(list->cursor().active_index, std::size_t(c.at));
    }
    changes.clear();
    make({"A", "B"}, false);
    list->select(0, SelectMode::All);
    EXPECT_TRUE(changes.empty()) << "all does nothing in a single list";
    EXPECT_TRUE(logged("selectable list things: [\"a\", \"b\"]").empty());
}

// The Ctrl click on d also moves the anchor there, so the Shift click on a covers indexes 0 to 3.
// With the anchor still on b the range would have ended at b and left c out.
TEST_F(SelectableListTest, PointerModifiersChooseTheModeAndTheLogNamesTheSelection) {
    make({"A", "B", "C", "D"}, true);
    click(list->row(1));
    EXPECT_EQ(last(), QStringList{"b"});
    click(list->row(3), Qt::ControlModifier);
    EXPECT_EQ(last(), (QStringList{"b", "d"}));
    click(list->row(0), Qt::ShiftModifier);
    EXPECT_EQ(last(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(
        logged("selectable list things: [\"a\", \"b\", \"c\", \"d\"]", "vorn_widgets::lists::select").size(),
        1u);
    EXPECT_TRUE(list->hasFocus());
    EXPECT_TRUE(activated.empty());
}

// The press of the first click selects b and the double click activates it. One activation is
// expected for the whole sequence, although the row sees two releases.
TEST_F(SelectableListTest, ADoubleClickSelectsThenActivates) {
    make({"A", "B"});
    click(list->row(1), Qt::NoModifier, true);
    EXPECT_EQ(last(), QStringList{"b"});
    EXPECT_EQ(activated, std::vector<QString>{"b"});
    EXPECT_EQ(logged("selectable list things: activated b").size(), 1u);
}

// With nothing selected the cursor starts on a, so Down skips the disabled b and lands on c, which
// also becomes the anchor. Shift+Down then extends from c to d, while Home and End select one
// entry each.
TEST_F(SelectableListTest, ArrowsSkipDisabledEntriesStopAtTheEndsAndShiftExtends) {
    make({"A", "B", "C", "D"}, true, {1});
    EXPECT_TRUE(key(list.get(), Qt::Key_Down));
    EXPECT_EQ(last(), QStringList{"c"});
    EXPECT_TRUE(key(list.get(), Qt::Key_Down, Qt::ShiftModifier));
    EXPECT_EQ(last(), (QStringList{"c", "d"}));
    key(list.get(), Qt::Key_Home);
    EXPECT_EQ(last(), QStringList{"a"});
    changes.clear();
    EXPECT_TRUE(key(list.get(), Qt::Key_Up)) << "up on the first entry is still taken";
    EXPECT_TRUE(changes.empty());
    key(list.get(), Qt::Key_End);
    EXPECT_EQ(last(), QStringList{"d"});
    key(list.get(), Qt::Key_Space);
    EXPECT_TRUE(last().isEmpty()) << "space toggles the entry under the cursor";
    // A key the list has no use for stays unaccepted, so it can travel on to a parent.
    EXPECT_FALSE(key(list.get(), Qt::Key_PageUp));
}

// Ctrl+A carries no text here and must not be taken for type-ahead. In the single list it reports
// nothing, and the cursor is still on a afterwards, so Shift+Down lands on b.
TEST_F(SelectableListTest, CtrlASelectsEveryEnabledEntryOnlyInAMultipleList) {
    make({"A", "B", "C"}, true, {1});
    EXPECT_TRUE(key(list.get(), Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(last(), (QStringList{"a", "c"}));
    changes.clear();
    make({"A", "B", "C"}, false);
    key(list.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(changes.empty());
    key(list.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(last(), QStringList{"b"}) << "shift in a single list only moves";
}

// The cursor goes from Apple to Banana on "b" and to Blueberry on "bl", since 500 ms is within the
// limit. After 801 ms the query starts afresh with "b": the search begins after Blueberry, passes
// the disabled Bread, then Cherry and Apple, and wraps to Banana.
TEST_F(SelectableListTest, TypeAheadBuildsWithin800MsAndWalksAfterAPause) {
    make({"Apple", "Banana", "Blueberry", "Bread", "Cherry"}, false, {3});
    EXPECT_TRUE(type(list.get(), 'b'));
    EXPECT_EQ(last(), QStringList{"banana"});
    advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(type(list.get(), 'l'));
    EXPECT_EQ(last(), QStringList{"blueberry"});
    EXPECT_EQ(list->cursor().query, "bl");
    advance(std::chrono::milliseconds(801));
    EXPECT_TRUE(type(list.get(), 'b'));
    EXPECT_EQ(last(), QStringList{"banana"})
        << "a lone letter looks past the cursor, skipping Bread, wrapping";
    advance(std::chrono::milliseconds(1000));
    EXPECT_FALSE(type(list.get(), 'z')) << "no match lets the key go on";
    advance(std::chrono::milliseconds(1000));
    // A lone "b" looks past Banana and lands on Blueberry at index 2. "bl" and "blu" still match
    // that entry, so they do not move on from it.
    type(list.get(), 'b');
    type(list.get(), 'l');
    type(list.get(), 'u');
    EXPECT_EQ(list->cursor().active_index, 2u) << "a longer query that still matches stays put";
}

// The press arms the activation and the release fires it. A release with no press, or one after
// Shift+Return, finds nothing armed and must do nothing.
TEST_F(SelectableListTest, EnterActivatesOnReleaseOnlyWhenPressedWithoutModifiers) {
    make({"A", "B"});
    key(list.get(), Qt::Key_Down);
    release(list.get(), Qt::Key_Return);
    EXPECT_TRUE(activated.empty()) << "a release without its press";
    key(list.get(), Qt::Key_Return, Qt::ShiftModifier);
    release(list.get(), Qt::Key_Return);
    EXPECT_TRUE(activated.empty());
    EXPECT_TRUE(key(list.get(), Qt::Key_Return));
    EXPECT_TRUE(activated.empty()) << "nothing before the release";
    release(list.get(), Qt::Key_Return);
    EXPECT_EQ(activated, std::vector<QString>{"b"});
}

TEST_F(SelectableListTest, TheOwnersChangeMovesTheCursorItsEchoDoesNot) {
    make({"A", "B", "C", "D"}, true);
    list->set_selected({"c"});
    EXPECT_EQ(list->cursor().active_index, 2u);
    key(list.get(), Qt::Key_Up);
    key(list.get(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(last(), (QStringList{"a", "b"}));
    EXPECT_EQ(list->cursor().active_index, 0u) << "the echoed selection leaves the cursor on a";
    // This is the check that tells an echo from an owner's change. A change from the owner puts
    // cursor and anchor on the first selected key, a, so the anchor would be 0. It stays at 1,
    // where the plain Up left it before Shift+Up extended to a.
    EXPECT_EQ(list->cursor().anchor_index, 1u);
    EXPECT_TRUE(list->row(0)->is_current());
    std::vector<std::pair<QString, ListItem*>> fewer;
    fewer.emplace_back("b", new ListItem("b", "B"));
    list->set_selected({});
    list->cursor();
    list->set_items(std::move(fewer));
    EXPECT_EQ(list->cursor().active_index, 0u);
    EXPECT_TRUE(list->row(0)->set_position() == (std::pair{1, 1}));
}

// End puts the cursor on d at index 3. With only two entries left, index 3 is cut to 1, the last
// one.
TEST_F(SelectableListTest, ARemovedCursorKeyKeepsItsIndexCutToTheLastEntry) {
    make({"A", "B", "C", "D"});
    key(list.get(), Qt::Key_End);
    std::vector<std::pair<QString, ListItem*>> fewer;
    for (auto k : {"a", "b"}) fewer.emplace_back(k, new ListItem(k, k));
    list->set_items(std::move(fewer));
    EXPECT_EQ(list->cursor().active_index, 1u);
}

// There is no entry to move to, toggle, activate or match, so each key must be left unaccepted for
// a parent to use.
TEST_F(SelectableListTest, AnEmptyListIgnoresEveryKey) {
    make({});
    for (auto k : {Qt::Key_Down, Qt::Key_Space, Qt::Key_Return, Qt::Key_A}) EXPECT_FALSE(key(list.get(), k));
    EXPECT_TRUE(changes.empty());
}

TEST_F(SelectableListTest, SelectingScrollsTheRowIntoView) {
    QStringList many;
    // Numbers are padded to two digits, from "Entry 00" to "Entry 39".
    for (int i = 0; i < 40; ++i) many << QString("Entry %1").arg(i, 2, 10, QChar('0'));
    make(many);
    list->resize(200, 120);
    QApplication::processEvents();
    key(list.get(), Qt::Key_End);
    const auto* row = list->row(39);
    // The scroll offset is negative once the content has moved up, so its negation is the content
    // position at the top of the view. The last row's bottom less that value must fit within the
    // view's height.
    const qreal shown = -list->scroll()->offset().y();
    EXPECT_GT(shown, 0);
    EXPECT_LE(row->geometry().bottom() - shown, list->scroll()->height());
    key(list.get(), Qt::Key_Home);
    EXPECT_EQ(list->scroll()->offset().y(), 0);
}

// Keyboard focus stays on the list widget, so the current row has to report itself as focused for
// a screen reader to follow the cursor. Positions count from 1, making b the second of two.
TEST_F(SelectableListTest, AccessibilityShowsAListOfPositionedRowsWithTheCurrentFocused) {
    make({"A", "B"});
    list->set_selected({"b"});
    auto* a = QAccessible::queryAccessibleInterface(list.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::List);
    EXPECT_EQ(a->text(QAccessible::Name), "Things");
    auto* b = QAccessible::queryAccessibleInterface(list->row(1));
    EXPECT_TRUE(b->state().selected);
    EXPECT_TRUE(b->state().focused);
    EXPECT_TRUE(list->row(1)->set_position() == (std::pair{2, 2}));
    // set_selected reported nothing, so the selection read below can only come from this press,
    // which takes the same path as a user's choice.
    b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(last(), QStringList{"b"});
}

}  // namespace
}  // namespace vorn_widgets::lists
