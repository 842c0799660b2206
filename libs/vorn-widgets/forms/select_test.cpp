// The option popup and the select: highlight steps, the height estimate and placement at window edges, the
// fade-in on the virtual clock, and the select's keyboard, pointer and blur behaviour.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "vorn-widgets/buttons/button.hpp"
#include "vorn-widgets/buttons/controls_test_support.hpp"
#include "vorn-widgets/forms/options.hpp"
#include "vorn-widgets/forms/select.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using test::hover;
using test::option;
using namespace vorn_widgets::forms;
using namespace std::chrono_literals;
using vorn_qt::testing::logged;
using vorn_qt::testing::send_keys;

namespace {

// Runs each test below on the kit's test base. The death test at the end cannot join this suite,
// since googletest does not let a plain TEST share a suite name with a fixture; it therefore has
// its own name and sets up the application and theme itself.
class Options : public test::KitTest {};

// Builds `n` enabled options: letters(3) has the values a, b, c with the labels "Option A" to
// "Option C". Keep `n` at 26 or less, as in the tests here, because the characters are counted up
// from 'a' and run past z after that.
std::vector<SelectOption> letters(int n) {
    std::vector<SelectOption> out;
    for (int i = 0; i < n; ++i)
        out.push_back(option(QString(QChar('a' + i)), "Option " + QString(QChar('A' + i))));
    return out;
}

// A window of 400 × `height` with a line edit and a select at `y`, shown and active, the select focused.
struct Form {
    QWidget window;
    QLineEdit* edit;
    Select* select;
    Form(std::vector<SelectOption> options, int y = 20, int height = 400) {
        window.resize(400, height);
        // The window owns both children and deletes them with itself, so the raw pointers stay
        // valid as long as the Form does.
        edit = new QLineEdit(&window);
        edit->setGeometry(10, height - 40, 100, 24);
        select = new Select("props-style", std::move(options), &window);
        select->setGeometry(20, y, 160, 24);
        window.show();
        // Qt gives keyboard focus only inside the active window, so activation comes before
        // setFocus(). The events are then processed so that showing and focus have taken effect
        // before a test sends keys.
        QApplication::setActiveWindow(&window);
        select->setFocus();
        QApplication::processEvents();
    }
};

// Each case names a key, the row it starts from and the row expected. In `three` only the middle
// row is disabled, so Down from 0 lands on 2 and Up from 0 wraps to 2 as well.
TEST_F(Options, StepsSkipDisabledOptionsAndWrap) {
    auto three = letters(3);
    three[1].disabled = true;
    // With every row disabled, Up and Down stay where they are, while Home gives 2 and End gives
    // 0. Those results match a step that starts at the opposite end and finds no enabled row to
    // move to.
    auto none = letters(3);
    for (auto& o : none) o.disabled = true;
    auto lone = letters(4);
    // Only row 2 stays enabled, so a step in either direction goes all the way round and comes
    // back to it.
    for (std::size_t i : {0u, 1u, 3u}) lone[i].disabled = true;
    struct Case {
        const std::vector<SelectOption>* options;
        const char* key;
        std::size_t from;
        // Empty when the key is not a step at all, as for "left"; that differs from a step that
        // ends on the row it began on.
        std::optional<std::size_t> to;
    };
    const Case cases[] = {
        {&three, "down", 0, 2}, {&three, "up", 2, 0},  {&three, "up", 0, 2},    {&three, "down", 2, 0},
        {&three, "home", 2, 0}, {&three, "end", 0, 2}, {&three, "left", 0, {}}, {&none, "up", 1, 1},
        {&none, "down", 1, 1},  {&none, "home", 1, 2}, {&none, "end", 1, 0},    {&lone, "up", 2, 2},
        {&lone, "down", 2, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(option_step(c.key, *c.options, c.from), c.to) << c.key << " from " << c.from;
}

// The estimate follows the row count up to 280 px and depends on the theme's density: three rows
// give 96 px when compact, 112 px by default and 128 px when comfortable.
TEST_F(Options, TheEstimateAndWhichWayThePopupOpens) {
    EXPECT_EQ(popup_estimate(30), 280);
    EXPECT_EQ(popup_estimate(3), 112);
    th().density = theme::Density::Compact;
    EXPECT_EQ(popup_estimate(3), 96);
    th().density = theme::Density::Comfortable;
    EXPECT_EQ(popup_estimate(3), 128);
    struct Case {
        qreal top, height, viewport;
        bool upwards;
    };
    // An upward opening needs both too little room below for the 112 px estimate and more room
    // above. The first case has 100 px below but only 50 above, so it stays downwards; the second
    // has 300 above and flips. The third has 400 above, yet 120 below is enough.
    const Case cases[] = {
        {50, 250, 400, false},  // 100 px below, less room above
        {300, 0, 400, true},    // 100 px below, more room above
        {400, 80, 600, false},  // 120 px below: fits
        {0, 0, 0, false},       // never painted: downwards from the corner
    };
    for (const auto& c : cases)
        EXPECT_EQ(opens_upwards(QRectF(0, c.top, 100, c.height), 112, c.viewport), c.upwards) << c.top;
}

// Runs once in each direction. In the 400 px window a trigger at 20 leaves 356 px below it, while
// one at 350 ends at 374 and leaves only 26, less than three rows need, so that popup goes
// upwards.
TEST_F(Options, ThePopupFadesInAndSettlesFourPixelsFromItsTrigger) {
    for (int y : {20, 350}) {
        Form form(letters(3), y);
        ASSERT_TRUE(send_keys(form.select, "down"));
        Popup* popup = form.select->popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->objectName(), "list");
        const QRect trigger = form.select->geometry();
        EXPECT_EQ(popup->upwards(), y == 350);
        // The clock is virtual and has not moved since the key press, so the popup is still at the
        // very start of its fade.
        EXPECT_EQ(popup->opacity(), 0);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height,
        // hence the extra 1. A trigger at 20 with height 24 has bottom 43, so a panel starting at
        // 52 gives 52 - 43 - 1 = 8.
        auto gap = [&] {
            const QRect panel = popup->panel_geometry();
            return popup->upwards() ? trigger.top() - panel.bottom() - 1 : panel.top() - trigger.bottom() - 1;
        };
        EXPECT_EQ(gap(), 8);
        advance(120ms);
        EXPECT_EQ(popup->opacity(), 1);
        advance(16ms);  // the frame that draws the end
        EXPECT_EQ(gap(), 4);
        EXPECT_EQ(popup->panel_geometry().left(), trigger.left());
        EXPECT_EQ(popup->panel_geometry().width(), trigger.width()) << "as wide as its trigger at least";
    }
}

// The label's left edge shows which pieces come before it: a missing piece takes its gap away too.
// The first row adds up to 92 px and the plain one to 30; the detail text adds nothing on this
// side.
TEST_F(Options, RowsShowTheirPiecesInOrder) {
    SelectOption nested = option("n", "A nested heading with a long name");
    nested.indent = 2;
    nested.icon = primitives::IconName::Heading;
    nested.detail = "H2";
    SelectOption plain = option("p", "Plain");
    // Passing a selection, even one that matches a single row, reserves the check column in every
    // row, so the unchecked nested row keeps its 14 px too. Passing nullopt drops the column.
    OptionsList checked(std::vector{nested, plain}, QStringList{"p"}), bare(std::vector{plain}, std::nullopt);
    // padding 8, check column 14, 32 px of indent, icon 14, each followed by the 8 px gap
    EXPECT_EQ(checked.row(0)->label_left(), 8 + 14 + 8 + 32 + 8 + 14 + 8);
    EXPECT_EQ(checked.row(1)->label_left(), 8 + 14 + 8);
    EXPECT_EQ(bare.row(0)->label_left(), 8) << "no selection: no check column";
    EXPECT_EQ(checked.row(0)->objectName(), "option[0]");
}

TEST_F(Options, TheSelectShowsItsValueOrThePlaceholder) {
    const auto& c = th().palette;
    Select select("s", letters(3));
    select.set_value(QString("b"));
    EXPECT_EQ(select.shown_text(), "Option B");
    EXPECT_EQ(select.text_color(), c.fg);
    // A value that no option carries is treated like no value: the placeholder text appears, in
    // the subtle colour.
    select.set_value(QString("zz"));
    EXPECT_EQ(select.shown_text(), "Choose…");
    EXPECT_EQ(select.text_color(), c.fg_subtle);
    select.set_placeholder(QString("Style"));
    EXPECT_EQ(select.shown_text(), "Style");

    th().density = theme::Density::Comfortable;
    Select large("l", letters(1));
    large.set_size(buttons::Size::Large);
    EXPECT_EQ(large.sizeHint().height(), 36);
    EXPECT_EQ(large.minimumSizeHint().width(), 2 * (18 + 1) + 12);
}

// A pane sets every field again at each refresh; a field that lays itself out again each time lays out the
// whole pane around it.
TEST_F(Options, TheSameValueChoicesAndStateGivenAgainLayNothingOut) {
    // The pane has a real layout, because a child that asks for a new layout makes Qt post a
    // LayoutRequest to its parent, and that is what this test counts.
    QWidget pane;
    auto* layout = new QVBoxLayout(&pane);
    auto* select = new Select("s", letters(3));
    auto* button = new buttons::Button("b", "Update");
    layout->addWidget(select);
    layout->addWidget(button);
    select->set_value(QString("b"));
    pane.show();
    // Delivers the requests left over from building and showing the pane before the counter is
    // installed, so they are not counted.
    QApplication::processEvents();
    struct Layouts : QObject {
        int seen = 0;
        // Returning false lets every event go on to the pane, so counting does not change how it
        // lays itself out.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::LayoutRequest) ++seen;
            return false;
        }
    } layouts;
    pane.installEventFilter(&layouts);
    for (int i = 0; i < 3; ++i) {
        // letters(3) builds a new vector each time, so the select must compare the options by
        // content to notice that nothing changed.
        select->set_options(letters(3));
        select->set_value(QString("b"));
        select->set_disabled(false);
        button->set_disabled(false);
    }
    // Layout requests are posted rather than sent at once, so a count of zero means something only
    // after the queue has been processed.
    QApplication::processEvents();
    EXPECT_EQ(layouts.seen, 0);
    select->set_value(QString("c"));
    QApplication::processEvents();
    EXPECT_EQ(layouts.seen, 1) << "a new value is laid out";
    EXPECT_EQ(select->shown_text(), "Option C");
}

TEST_F(Options, OpeningHighlightsTheValueAndChecksIt) {
    Form form(letters(3));
    form.select->set_value(QString("b"));
    ASSERT_TRUE(send_keys(form.select, "down"));
    ASSERT_TRUE(form.select->open());
    EXPECT_EQ(form.select->highlighted(), 1u) << "Down opens without stepping";
    EXPECT_TRUE(form.select->list()->row(1)->highlighted());
    send_keys(form.select, "down");
    EXPECT_EQ(form.select->highlighted(), 2u);
    // Escape is sent with the highlight on row 2 while the value is row 1, so the next opening
    // shows whether the old highlight was kept.
    send_keys(form.select, "escape");
    EXPECT_FALSE(form.select->open());
    EXPECT_EQ(form.select->list(), nullptr);
    send_keys(form.select, "enter");
    EXPECT_EQ(form.select->highlighted(), 1u) << "every opening starts at the default row";

    // The other default: the value matches nothing and the first option is disabled, so the
    // highlight has to fall on row 1.
    Form nothing(letters(3));
    nothing.select->set_value(QString("zz"));
    auto options = letters(3);
    options[0].disabled = true;
    nothing.select->set_options(options);
    send_keys(nothing.select, "home");
    EXPECT_FALSE(nothing.select->open()) << "Home does nothing while closed";
    send_keys(nothing.select, "space");
    EXPECT_EQ(nothing.select->highlighted(), 1u) << "the first enabled option";
}

// The select's value stays b throughout, because the test never passes a pick back. Opening
// highlights b and Enter picks that same row, which must still be logged and emitted.
TEST_F(Options, PicksLogAndReportEvenTheCurrentValue) {
    Form form(letters(3));
    form.select->set_value(QString("b"));
    QSignalSpy picks(form.select, &Select::changed);
    send_keys(form.select, "down");
    send_keys(form.select, "enter");
    EXPECT_FALSE(form.select->open());
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks[0][0].value<SelectOption>().value, "b");
    EXPECT_EQ(logged("select props-style: b", "vorn_widgets::forms::select").size(), 1u);

    // A press on a row picks it and leaves keyboard focus on the trigger.
    QTest::mouseClick(form.select, Qt::LeftButton);
    ASSERT_TRUE(form.select->open());
    // Only a press is sent, since the pick happens on it and closes the list; list() is then
    // nullptr and there is no row to release on.
    QTest::mousePress(form.select->list()->row(2), Qt::LeftButton);
    EXPECT_FALSE(form.select->open());
    EXPECT_EQ(logged("select props-style: c").size(), 1u);
    EXPECT_TRUE(form.select->hasFocus());

    // A second press on the trigger closes it; so does a press elsewhere.
    QTest::mouseClick(form.select, Qt::LeftButton);
    // Guards against the press closing the list as an outside press and then opening it again as a
    // press on the trigger.
    QTest::mouseClick(form.select, Qt::LeftButton);
    EXPECT_FALSE(form.select->open());
    QTest::mouseClick(form.select, Qt::LeftButton);
    // The point lies outside the trigger, which spans 20 to 180 across and 20 to 44 down.
    QTest::mouseClick(&form.window, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_FALSE(form.select->open());
}

// Twenty-six rows need more than the 280 px a popup may take, so the list has to scroll, although
// the 600 px window has room for more.
TEST_F(Options, ALongListScrollsItsHighlightIntoView) {
    Form form(letters(26), 20, 600);
    send_keys(form.select, "down");
    auto* bar = form.select->list()->scroll()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_LE(form.select->popup()->panel_geometry().height(), 280);
    send_keys(form.select, "end");
    EXPECT_EQ(form.select->highlighted(), 25u);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Without this check the comparison with the maximum would also pass for a list that cannot
    // scroll, as 0 equals 0.
    EXPECT_GT(bar->maximum(), 0);
    send_keys(form.select, "home");
    EXPECT_EQ(bar->value(), 0);
}

// Disabled options still count as choices, so the list opens; Enter and a press on a row then
// leave it open and emit nothing.
TEST_F(Options, DisabledRowsAreNeverPicked) {
    auto options = letters(3);
    for (auto& o : options) o.disabled = true;
    Form form(options);
    QSignalSpy picks(form.select, &Select::changed);
    send_keys(form.select, "down");
    ASSERT_TRUE(form.select->open());
    send_keys(form.select, "enter");
    QTest::mousePress(form.select->list()->row(0), Qt::LeftButton);
    EXPECT_TRUE(form.select->open());
    EXPECT_EQ(picks.count(), 0);
}

TEST_F(Options, TabbingAwayClosesTheListWithALogLine) {
    Form form(letters(3));
    send_keys(form.select, "down");
    ASSERT_TRUE(form.select->open());
    form.edit->setFocus(Qt::TabFocusReason);
    // The list need not be closed by the time setFocus() returns, so the test waits for it instead
    // of checking at once.
    ASSERT_TRUE(wait_until([&] { return !form.select->open(); }));
    EXPECT_EQ(logged("list props-style: closed on blur", "vorn_widgets::forms::select").size(), 1u);
}

// Opening starts at row 1, the value b, and six steps lead to row 7. With three options left that
// row is gone, and the highlight goes back to the default row 1 instead of being clamped to the
// last row, 2.
TEST_F(Options, TheHighlightResetsWhenTheOptionsShrink) {
    Form form(letters(10));
    form.select->set_value(QString("b"));
    send_keys(form.select, "down");
    for (int i = 0; i < 6; ++i) send_keys(form.select, "down");
    ASSERT_EQ(form.select->highlighted(), 7u);
    Popup* popup = form.select->popup();
    form.select->set_options(letters(3));
    EXPECT_EQ(form.select->highlighted(), 1u);
    EXPECT_EQ(form.select->list()->count(), 3u);
    EXPECT_TRUE(form.select->list()->row(1)->highlighted());
    EXPECT_EQ(form.select->popup(), popup) << "the open list keeps its place and shows the new rows";
}

// The value a matches an option, yet the disabled colour wins over the normal one. NoFocus keeps
// the select out of the Tab order, and the click must not open it.
TEST_F(Options, ADisabledSelectIsInertAndDescribed) {
    const auto& c = th().palette;
    Form form(letters(3));
    form.select->set_value(QString("a"));
    form.select->set_disabled(true);
    EXPECT_EQ(form.select->text_color(), c.fg_disabled);
    EXPECT_EQ(form.select->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form.select->cursor().shape(), Qt::ForbiddenCursor);
    QTest::mouseClick(form.select, Qt::LeftButton);
    EXPECT_FALSE(form.select->open());
    // Qt keeps the interface in its own cache, so the test must not delete it.
    auto* a = QAccessible::queryAccessibleInterface(form.select);
    EXPECT_EQ(a->text(QAccessible::Description), "Unavailable");
    EXPECT_TRUE(a->state().disabled);
}

// The same interface is read before and after opening, so `expanded` has to come from the select's
// current state. The value read out is the option's label, not its key c.
TEST_F(Options, TheTriggerReadsAsAComboBox) {
    Form form(letters(3));
    form.select->set_label(QString("Paragraph style"));
    form.select->set_value(QString("c"));
    auto* a = QAccessible::queryAccessibleInterface(form.select);
    EXPECT_EQ(a->role(), QAccessible::ComboBox);
    EXPECT_EQ(a->text(QAccessible::Name), "Paragraph style");
    EXPECT_EQ(a->text(QAccessible::Value), "Option C");
    EXPECT_FALSE(a->state().expanded);
    send_keys(form.select, "down");
    EXPECT_TRUE(a->state().expanded);
}

// EXPECT_DEATH runs the block in a child process and matches the message against its error output,
// so the test program itself goes on. Building the empty select is allowed; the stop comes with
// show().
TEST(OptionsDeath, AnEnabledSelectWithoutChoicesStops) {
    vorn_qt::testing::ensure_app();
    theme::Theme::install();
    EXPECT_DEATH(
        {
            Select empty("props-empty", {});
            empty.show();
        },
        "select props-empty has no choices");
}

}  // namespace
