// Toggle buttons: what they show for the owner's value, what a click asks for, and how they read to
// assistive technology.
#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include "vorn-widgets/buttons/controls_test_support.hpp"
#include "vorn-widgets/buttons/group.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using test::hover;
using test::option;
using namespace vorn_widgets::buttons;
using Icon = primitives::IconName;

namespace {
class Toggles : public test::KitTest {};

// The spy gathers requests across the whole test, so the click made after set_selected(true) is
// the third record, at index 2.
TEST_F(Toggles, ClicksAskForTheNegationOfTheShownValueAndLogIt) {
    ToggleButton t("find-case", "case", QString("Aa"), std::nullopt);
    QSignalSpy asked(&t, &ToggleButton::toggled);
    QTest::mouseClick(&t, Qt::LeftButton);
    QTest::mouseClick(&t, Qt::LeftButton);  // before the owner passed a new value: the same request
    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(asked[0][0].toBool(), true);
    EXPECT_EQ(asked[1][0].toBool(), true);
    EXPECT_FALSE(t.selected()) << "the toggle shows the owner's value only";
    EXPECT_EQ(vorn_qt::testing::logged("toggle case: true", "vorn_widgets::buttons::group").size(), 2u);
    t.set_selected(true);
    QTest::mouseClick(&t, Qt::LeftButton);
    EXPECT_EQ(asked[2][0].toBool(), false);
    EXPECT_EQ(vorn_qt::testing::logged("toggle case: false").size(), 1u);
}

// One toggle passes through idle, hovered, selected and disabled in turn, and each step builds on
// the state left by the one before.
TEST_F(Toggles, SelectedShowsTheActiveBackgroundAndOnlyUnselectedOnesLightUp) {
    const auto& c = th().palette;
    ToggleButton t("t", "bold", std::nullopt, Icon::Bold);
    EXPECT_EQ(t.background().a, 0.0f);
    EXPECT_EQ(t.text_color(), c.fg_muted);
    hover(&t);
    EXPECT_EQ(t.background(), c.hover);
    // The pointer still rests on the toggle here, so this also checks that selection wins over
    // hover.
    t.set_selected(true);
    EXPECT_EQ(t.background(), c.active);
    EXPECT_EQ(t.text_color(), c.fg);
    t.set_disabled(true);
    EXPECT_EQ(t.background(), c.active) << "a disabled selected toggle keeps its background";
    // Created after disabling, so the count covers just the click on the disabled toggle.
    QSignalSpy asked(&t, &ToggleButton::toggled);
    QTest::mouseClick(&t, Qt::LeftButton);
    EXPECT_EQ(asked.count(), 0);
    EXPECT_EQ(t.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(t.accessibleDescription(), "Unavailable");
}

TEST_F(Toggles, AnIconOnlyToggleIsSquareAndALabelAddsPadding) {
    ToggleButton icon("i", "bold", std::nullopt, Icon::Bold);
    EXPECT_EQ(icon.sizeHint(), QSize(24, 24));
    // sizeHint reads the density from the theme at each call, so the change also reaches toggles
    // that already exist.
    th().density = theme::Density::Comfortable;
    icon.set_size(Size::Large);
    EXPECT_EQ(icon.sizeHint(), QSize(36, 36));
    // Put back before the labelled toggle is measured, because its expected height of 24 belongs
    // to the regular density.
    th().density = theme::Density::Regular;
    ToggleButton labelled("l", "columns", QString("Two columns"), Icon::Columns2);
    EXPECT_EQ(labelled.sizeHint().height(), 24);
    // The text width depends on the font, so the test checks a lower bound of 40 and no exact
    // width.
    EXPECT_GT(labelled.sizeHint().width(), 24 + 2 * 8);
}

TEST_F(Toggles, TheAccessibleNameFallsBackFromLabelToTooltipToKey) {
    struct Case {
        std::optional<QString> label, tooltip;
        const char* name;
    };
    // Each row takes away one more source of the name: first the label, then the tooltip, until
    // the key is left.
    const Case cases[] = {
        {QString("Landscape"), QString("Page orientation"), "Landscape"},
        {std::nullopt, QString("Page orientation"), "Page orientation"},
        {std::nullopt, std::nullopt, "orientation"},
    };
    for (const auto& c : cases) {
        ToggleButton t("t", "orientation", c.label, Icon::Frame);
        t.set_tooltip(c.tooltip);
        t.set_selected(true);
        // The constructor of Pressable installed the factory that answers this query, so role and
        // checked state come from the control itself.
        auto* a = QAccessible::queryAccessibleInterface(&t);
        EXPECT_EQ(a->text(QAccessible::Name), c.name);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_TRUE(a->state().checked);
    }
}

TEST(TogglesDeath, AToggleWithoutLabelAndIconStops) {
    // This test does not use the fixture, so it sets up the application and theme itself; a
    // QWidget cannot be constructed without a QApplication.
    vorn_qt::testing::ensure_app();
    theme::Theme::install();
    // The constructor runs in a child process, and the text is matched against what that process
    // writes to its error stream.
    EXPECT_DEATH(ToggleButton("t", "blank", std::nullopt, std::nullopt),
                 "toggle blank needs a label or an icon");
}

}  // namespace
