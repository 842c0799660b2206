/*
 * Drives the small floating widgets on the test clock: the tooltip's entry, the hover path from
 * event to bubble, the disclosure's turn and colour, and the drag ghost's size. Time moves only
 * through `advance`, so animated values are compared at exact moments. Bubbles are looked up by
 * object name in the window, because that is where they are raised, not under their control.
 */
#include "vorn-widgets/primitives/tooltip.hpp"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include <numbers>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/primitives/disclosure.hpp"

namespace vorn_widgets::primitives {
namespace {

using namespace std::chrono_literals;
// A quarter turn in radians, the angle of an open disclosure.
constexpr float quarter = std::numbers::pi_v<float> / 2;

class SmallSurfacesTest : public test::KitTest {};

TEST_F(SmallSurfacesTest, aTooltipRisesInOver120MillisecondsAndAtOnceUnderReducedMotion) {
    Tooltip tip(tooltip_text("Bold (Ctrl+B)"));
    tip.show();
    EXPECT_FLOAT_EQ(tip.entry(), 0.0f);
    advance(60ms);
    // Half of the 120 ms under an ease-out cubic: 1 - (1 - 0.5)³ = 0.875.
    EXPECT_FLOAT_EQ(tip.entry(), 0.875f);
    theme::Theme::global().reduced_motion = true;
    Tooltip quick(tooltip_text("Italic"));
    quick.show();
    // One millisecond is far too short for the normal entry, so reaching 1 shows that the motion
    // was skipped.
    advance(1ms);
    EXPECT_FLOAT_EQ(quick.entry(), 1.0f);
}

// The hover event of a control with a tooltip shows the kit's bubble (never the platform's tip) under the
// control, raised in its window; leaving the control takes it away; an empty text shows nothing.
TEST_F(SmallSurfacesTest, anAttachedTooltipShowsTheKitsBubbleOnHoverAndGoesOnLeave) {
    QWidget window;
    window.resize(400, 300);
    auto* control = new QWidget(&window);
    control->setGeometry(40, 40, 80, 24);
    auto* plain = new QWidget(&window);
    plain->setGeometry(200, 40, 80, 24);
    attach_tooltip(control, "Bold (Ctrl+B)");
    attach_tooltip(plain, "");
    window.show();
    QApplication::processEvents();
    const auto hover = [](QWidget* w) {
        // The event is built and sent by hand, which skips the platform's hover delay and reaches
        // the control's event filter directly.
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), w->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(w, &help);
    };
    const auto bubble = [&] { return window.findChild<QWidget*>("tooltip-raised"); };

    // The control with the empty text goes first, while no bubble exists that could be mistaken
    // for its own.
    hover(plain);
    EXPECT_EQ(bubble(), nullptr);
    hover(control);
    ASSERT_NE(bubble(), nullptr);
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(control->toolTip(), "Bold (Ctrl+B)");
    auto* label = bubble()->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Bold (Ctrl+B)");
    EXPECT_GE(bubble()->y(), control->geometry().bottom());
    auto* tip = bubble()->findChild<Tooltip*>("tooltip");
    ASSERT_NE(tip, nullptr);
    advance(120ms);
    EXPECT_FLOAT_EQ(tip->entry(), 1.0f);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(control, &leave);
    QApplication::processEvents();
    // `hide_tooltip` only schedules the deletion, and a hidden bubble would still be found by
    // name, so the deletion is flushed before looking.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bubble(), nullptr);

    // At the window's bottom right corner the bubble stands above the control, inside the window.
    control->setGeometry(360, 276, 40, 24);
    // The control now ends exactly at the window's corner, 360 + 40 = 400 and 276 + 24 = 300, so
    // no room is left below it or to its right.
    hover(control);
    ASSERT_NE(bubble(), nullptr);
    auto* text = bubble()->findChild<QLabel*>();
    // Measured on the text, since the raised widget's own rectangle includes the shadow room,
    // which may reach over the control.
    const QRect words(text->mapTo(&window, QPoint(0, 0)), text->size());
    EXPECT_LT(words.bottom(), control->geometry().top());
    EXPECT_LE(words.right(), window.width() - 1);
    EXPECT_GE(bubble()->x(), 0);
    hide_tooltip();
}

TEST_F(SmallSurfacesTest, theDisclosureTurnsAQuarterAndEachChangeStartsFromTheRestingAngle) {
    Disclosure d("fold", false);
    EXPECT_FLOAT_EQ(d.rotation(), 0.0f);
    d.set_open(true);
    advance(60ms);
    EXPECT_FLOAT_EQ(d.rotation(), 0.875f * quarter);
    d.set_open(false);  // mid-turn: closing turns from the open resting angle
    // The angle jumps from 0.875 of a quarter to the full quarter: a change starts at the resting
    // angle of the state it leaves, not at the angle on screen.
    EXPECT_FLOAT_EQ(d.rotation(), quarter);
    advance(120ms);
    EXPECT_FLOAT_EQ(d.rotation(), 0.0f);
    EXPECT_FLOAT_EQ(Disclosure("open", true).rotation(), quarter);
}

TEST_F(SmallSurfacesTest, theDisclosureFollowsAThemeSwitchUnlessGivenAColour) {
    Disclosure themed("fold", false);
    Disclosure given("given", false);
    const theme::Hsla accent = theme::Palette::light().accent;
    given.set_color(accent);
    // Finds the icon by cast among all descendants and reads the colour it would draw with.
    auto chevron = [](const Disclosure& d) {
        for (QWidget* c : d.findChildren<QWidget*>())
            if (auto* icon = dynamic_cast<Icon*>(c)) return icon->drawn_color();
        return theme::Hsla{};
    };
    EXPECT_EQ(chevron(themed), theme::Palette::light().fg_subtle);
    theme::Theme::global().set_mode_now(theme::ThemeMode::Dark);
    EXPECT_EQ(chevron(themed), theme::Palette::dark().fg_subtle);
    EXPECT_EQ(chevron(given), accent);
    // An empty colour hands the chevron back to the theme, which is dark by now.
    given.set_color(std::nullopt);
    EXPECT_EQ(chevron(given), theme::Palette::dark().fg_subtle);
}

TEST_F(SmallSurfacesTest, aDragGhostWithNothingIsAnEmptyPaddedBox) {
    DragGhost empty(std::nullopt, std::nullopt);
    DragGhost full(QString("Report.odt"), IconName::FileText);
    // The height comes from the layout margins alone, as no child asks for room.
    EXPECT_GT(empty.sizeHint().height(), 0);
    EXPECT_GT(full.sizeHint().width(), empty.sizeHint().width());
}

}  // namespace
}  // namespace vorn_widgets::primitives
