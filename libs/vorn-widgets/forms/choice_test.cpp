// Switches, choice chips and colour swatches: what they show for the owner's value, what a click reports,
// the switch's slide on the virtual clock and keyboard moves through a palette.
#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include "vorn-widgets/buttons/controls_test_support.hpp"
#include "vorn-widgets/forms/chips.hpp"
#include "vorn-widgets/forms/color/swatch.hpp"
#include "vorn-widgets/forms/listbox.hpp"
#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/theme/color.hpp"

using namespace vorn_widgets;
using test::hover;
using test::option;
using namespace vorn_widgets::forms;
using namespace std::chrono_literals;
using vorn_qt::testing::logged;

namespace {
// Fixture shared by the tests below except the death test. It supplies the theme through th() and
// a virtual clock that moves only when a test calls advance, so slides can be checked at exact
// times.
class Choices : public test::KitTest {};
// Three enabled options in the order a, b, c. The toggle and chip tests depend on that order,
// because a new selection is expected in option order.
std::vector<SelectOption> abc() { return {option("a", "Alpha"), option("b", "Beta"), option("c", "Gamma")}; }

// A switch built with a value starts at its resting place, thumb margin 14 for on and 0 for off,
// with no timer waiting on the clock.
TEST_F(Choices, ASwitchShowsItsFirstValueStill) {
    const auto& c = th().palette;
    Switch on("track", true), off("other", false);
    EXPECT_EQ(on.thumb_margin(), 14);
    EXPECT_EQ(on.thumb_color(), c.on_accent);
    EXPECT_EQ(on.track_color(), c.accent);
    EXPECT_EQ(off.thumb_margin(), 0);
    EXPECT_EQ(off.track_color(), c.border_strong);
    EXPECT_EQ(clock_.waiting(), 0u) << "nothing animates before a change";
}

// A click only asks: toggled carries the opposite of the current value, and the switch itself
// stays as it is. Only set_on, called by the owner, starts the slide.
TEST_F(Choices, AClickReportsTheOppositeAndTheOwnersValueSlidesTheThumb) {
    const auto& c = th().palette;
    Switch s("doc-review-track", false);
    s.set_label(QString("Track changes"));
    QSignalSpy asked(&s, &Switch::toggled);
    QTest::mouseClick(&s, Qt::LeftButton);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_TRUE(asked[0][0].toBool());
    EXPECT_EQ(logged("switch doc-review-track: on", "vorn_widgets::forms::switch").size(), 1u);
    EXPECT_EQ(s.thumb_margin(), 0) << "nothing moves until the owner passes the value";

    // The slide starts from what was showing, so with no time passed the margin is still 0 and the
    // track still has its off colour.
    s.set_on(true);
    EXPECT_EQ(s.thumb_margin(), 0);
    EXPECT_EQ(s.track_color(), c.border_strong);
    // The margin is sampled every 10 ms over the 200 ms slide because the overshoot is only
    // visible on the way. The final value must land on exactly 14 again.
    qreal peak = 0;
    for (int ms = 10; ms <= 200; ms += 10) {
        advance(10ms);
        peak = std::max(peak, s.thumb_margin());
    }
    EXPECT_GT(peak, 14.0) << "the spring passes its end before settling";
    EXPECT_EQ(s.thumb_margin(), 14);
    EXPECT_EQ(s.track_color(), c.accent);
    EXPECT_EQ(s.thumb_color(), c.on_accent);

    advance(0ms);
    s.set_on(false);  // back off: the slide starts from the off row, at the right end
    EXPECT_EQ(s.thumb_margin(), 14);
    // Half of the 200 ms has passed, so the track colour is an even mix of its two ends. Only the
    // colour is checked here, since the thumb follows a spring and not a straight line.
    advance(100ms);
    EXPECT_EQ(s.track_color(), theme::mix(c.accent, c.border_strong, 0.5f));
    advance(100ms);
    EXPECT_EQ(s.thumb_margin(), 0);
}

// With reduced motion a single 1 ms step must already show the end position, where the normal
// slide needs 200 ms.
TEST_F(Choices, ASwitchChangeUnderReducedMotionSettlesAtOnce) {
    th().reduced_motion = true;
    Switch s("s", false);
    s.set_on(true);
    advance(1ms);
    EXPECT_EQ(s.thumb_margin(), 14);
}

// Disabling blocks the click and takes the switch out of the focus order, but the value stays
// readable: assistive tools still get checked along with disabled and the description.
TEST_F(Choices, ADisabledSwitchIsDimmedSkippedAndDescribed) {
    Switch s("s", true);
    s.set_accessible_label(QString("Autosave"));
    s.set_disabled(true);
    QSignalSpy asked(&s, &Switch::toggled);
    QTest::mouseClick(&s, Qt::LeftButton);
    EXPECT_EQ(asked.count(), 0);
    EXPECT_EQ(s.focusPolicy(), Qt::NoFocus);
    auto* a = QAccessible::queryAccessibleInterface(&s);
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_EQ(a->text(QAccessible::Name), "Autosave");
    EXPECT_EQ(a->text(QAccessible::Description), "Unavailable");
    EXPECT_TRUE(a->state().checked);
    EXPECT_TRUE(a->state().disabled);
}

// Runs listbox::toggle on its own, without widgets. The result follows the order of the options
// and not that of the old selection or of the clicks.
TEST_F(Choices, ToggleKeepsTheOptionOrder) {
    const auto options = abc();
    struct Case {
        QStringList selected;
        std::size_t clicked;
        bool multiple;
        QStringList expected;
    };
    // With several allowed, c and a plus a click on index 1 give a, b, c, and a value no option
    // has, such as zz, is dropped. With one allowed, clicking the chosen a keeps it, so a single
    // choice can't be cleared by a click, and a stale pair a, c is replaced by the clicked b.
    const Case cases[] = {
        {{"c", "a"}, 1, true, {"a", "b", "c"}}, {{"a", "b", "c"}, 0, true, {"b", "c"}},
        {{"c", "a"}, 0, true, {"c"}},           {{"a"}, 0, true, {}},
        {{"zz", "b"}, 0, true, {"a", "b"}},     {{"a"}, 0, false, {"a"}},
        {{"a", "c"}, 1, false, {"b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listbox::toggle(options, c.selected, c.clicked, c.multiple), c.expected)
            << c.selected.join(",").toStdString() << " " << c.clicked;
}

// Runs the same clicks in single and multiple mode. The emitted list is the complete new
// selection, so an owner can store it as it is and hand it back.
TEST_F(Choices, ChipsReportTheWholeNewSelection) {
    for (bool multiple : {false, true}) {
        ChoiceChips chips("templates-filter");
        for (auto o : abc()) chips.add_chip(o);
        chips.set_multiple(multiple);
        chips.set_selected({"a"});
        QSignalSpy changes(&chips, &ChoiceChips::changed);
        QTest::mouseClick(chips.chip(0), Qt::LeftButton);
        ASSERT_EQ(changes.count(), 1);
        EXPECT_EQ(changes[0][0].toStringList(), (multiple ? QStringList{} : QStringList{"a"}));
        EXPECT_EQ(chips.selected(), QStringList{"a"}) << "the chips show the owner's selection only";
        // The second click is still worked out from a, because nobody passed the first result
        // back. In multiple mode that gives a, c; had the row applied the first click itself, a
        // would be gone and only c would be reported.
        QTest::mouseClick(chips.chip(2), Qt::LeftButton);
        EXPECT_EQ(changes[1][0].toStringList(), (multiple ? QStringList{"a", "c"} : QStringList{"c"}));
    }
    // Each line appears once over both passes: single mode reports a and then c, so the empty list
    // and the pair a, c can only come from multiple mode.
    EXPECT_EQ(logged("choice chips templates-filter: [\"a\", \"c\"]", "vorn_widgets::forms::chips").size(),
              1u);
    EXPECT_EQ(logged("choice chips templates-filter: []").size(), 1u);
}

// Checks size against density first, then colours for the plain, hovered, selected and disabled
// states.
TEST_F(Choices, ChipsLookByStateAndDensity) {
    const auto& c = th().palette;
    std::vector<SelectOption> options = abc();
    options[2].disabled = true;
    for (auto density : {theme::Density::Compact, theme::Density::Regular, theme::Density::Comfortable}) {
        th().density = density;
        ChoiceChips chips("c");
        for (auto o : options) chips.add_chip(o);
        chips.set_multiple(true);
        chips.set_selected({"a", "c"});
        // The height is 20 pixels plus 4 for each step of the density enum, so this line relies on
        // the enum's numeric order.
        EXPECT_EQ(chips.chip(0)->sizeHint().height(), 20 + 4 * int(density));
        EXPECT_GT(chips.chip(0)->sizeHint().width(), chips.chip(1)->sizeHint().width() - 1)
            << "the check mark widens a selected chip";
    }
    ChoiceChips chips("c");
    for (auto o : options) chips.add_chip(o);
    // This row was left in single mode, yet both values given by the owner show as selected. The
    // mode affects what a click produces, not what is displayed.
    chips.set_selected({"a", "c"});
    EXPECT_EQ(chips.chip(0)->background(), c.accent);
    EXPECT_EQ(chips.chip(0)->text_color(), c.on_accent);
    EXPECT_EQ(chips.chip(1)->background(), c.surface);
    hover(chips.chip(1));
    EXPECT_EQ(chips.chip(1)->background(), c.hover);
    auto* disabled = chips.chip(2);
    EXPECT_EQ(disabled->background(), c.accent) << "a disabled chip keeps its selected look";
    EXPECT_EQ(disabled->text_color(), c.fg_disabled);
    EXPECT_EQ(disabled->focusPolicy(), Qt::NoFocus);
    // The spy sits on the row and not on the chip, so it proves that a click on a disabled chip
    // never reaches the owner.
    QSignalSpy changes(&chips, &ChoiceChips::changed);
    QTest::mouseClick(disabled, Qt::LeftButton);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(disabled)->state().disabled);
}

TEST_F(Choices, ChipsWrapOntoFurtherLines) {
    ChoiceChips chips("c");
    for (int i = 0; i < 12; ++i) chips.add_chip(option(QString::number(i), "Category " + QString::number(i)));
    const int one_line = chips.sizeHint().height();
    EXPECT_EQ(one_line, 24);
    // Three lines of 24 and two gaps of 8 make 88, and the comparison is with 87, so 200 pixels of
    // width must need at least three lines.
    EXPECT_GT(chips.heightForWidth(200), 3 * 24 + 2 * 8 - 1);
}

// Any alpha below full brings up the checkerboard, including a default colour. Selection changes
// only the inside of the swatch and the border colour.
TEST_F(Choices, SwatchesShowTheirColourRingAndCheckerboard) {
    using color::swatch::ColorSwatch;
    const auto& c = th().palette;
    ColorSwatch opaque("s", theme::hex("#336699")), glass("g", theme::hex("#33669980")),
        clear("t", theme::Hsla{});
    EXPECT_FALSE(opaque.checkered());
    EXPECT_TRUE(glass.checkered());
    EXPECT_TRUE(clear.checkered());
    EXPECT_EQ(opaque.sizeHint(), QSize(24, 24));
    // The comma operator makes the resize happen before fill_rect reads the widget's size. The
    // plain fill is inset by 1 on each side, giving 22 by 22, and the selected one by 3, giving 18
    // by 18.
    const QRectF plain = (opaque.resize(24, 24), opaque.fill_rect());
    opaque.set_selected(true);
    EXPECT_EQ(opaque.sizeHint(), QSize(24, 24)) << "the ring keeps the outer size";
    EXPECT_EQ(opaque.fill_rect(), plain.adjusted(2, 2, -2, -2));
    EXPECT_EQ(opaque.border_color(), c.accent);
    EXPECT_EQ(opaque.focusPolicy(), Qt::NoFocus) << "a swatch without a handler is inert";
    EXPECT_EQ(opaque.cursor().shape(), Qt::ArrowCursor);

    // The checkerboard shows through a translucent fill: two neighbouring cells differ.
    glass.resize(32, 32);
    // With a radius scale of 1 the 30 pixel fill is split into 7 cells of about 4.3. Pixel 6 falls
    // in the second cell and pixel 10 in the third, both in the second row, so one is a dark cell
    // and the other is base colour.
    const QImage shot = glass.grab().toImage();
    EXPECT_NE(shot.pixel(6, 6), shot.pixel(10, 6));
    opaque.resize(32, 32);
    const QImage solid = opaque.grab().toImage();
    EXPECT_EQ(solid.pixel(10, 10), solid.pixel(14, 10));
}

TEST_F(Choices, APaletteWrapsPicksAndMovesByKeys) {
    using color::swatch::ColorPalette;
    QWidget window;
    auto* palette = new ColorPalette("doc-text-colour", &window);
    palette->set_columns(4);
    // Entries 1 and 5 are deliberately the same red, to show that selection goes by colour and not
    // by position. Six entries in four columns also leave the second line short.
    const char* hexes[] = {"#000000", "#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff0000"};
    for (int i = 0; i < 6; ++i) palette->add_color("colour " + QString::number(i), theme::hex(hexes[i]));
    palette->set_selected(theme::hex("#ff0000"));
    EXPECT_TRUE(palette->swatch(1)->selected());
    EXPECT_TRUE(palette->swatch(5)->selected()) << "equal entries are both selected";
    EXPECT_FALSE(palette->swatch(0)->selected());
    EXPECT_EQ(palette->max_line_width(), 4 * 30 - 6);
    window.show();
    palette->adjustSize();
    EXPECT_EQ(palette->swatch(4)->y(), palette->swatch(0)->y() + 24 + 6) << "the fifth starts a new line";
    EXPECT_EQ(palette->swatch(4)->x(), palette->swatch(0)->x());

    QSignalSpy picks(palette, &ColorPalette::picked);
    QTest::mouseClick(palette->swatch(3), Qt::LeftButton);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(logged("color palette doc-text-colour: colour 3", "vorn_widgets::forms::color::swatch").size(),
              1u);

    // Key presses are sent to the focused widget, so the window must be active and the first
    // swatch must really hold focus before the moves begin.
    QApplication::setActiveWindow(&window);
    palette->swatch(0)->setFocus();
    ASSERT_TRUE(wait_until([&] { return palette->swatch(0)->hasFocus(); }));
    // Each pair is a key and the index focused afterwards, starting from 0. With four columns Down
    // goes from 1 to 5; the next Down would be 9, which does not exist, so focus stays on 5.
    const std::pair<Qt::Key, int> moves[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 5}, {Qt::Key_Down, 5},
                                             {Qt::Key_Left, 4},  {Qt::Key_Up, 0},   {Qt::Key_End, 5},
                                             {Qt::Key_Home, 0}};
    for (auto [key, at] : moves) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_TRUE(palette->swatch(at)->hasFocus()) << key;
    }
    QTest::keyClick(palette->swatch(0), Qt::Key_Space);
    EXPECT_EQ(picks.count(), 2);
}

// Runs without the fixture, so it sets up the application and theme itself; a QWidget can't be
// built without a QApplication. Zero columns must end the process with this message.
TEST(ChoicesDeath, APaletteWithoutColumnsStops) {
    vorn_qt::testing::ensure_app();
    theme::Theme::install();
    EXPECT_DEATH(color::swatch::ColorPalette("p").set_columns(0), "a palette needs a column");
}

}  // namespace
