#include "vorn-widgets/primitives/tooltip.hpp"

#include <numbers>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/primitives/disclosure.hpp"

namespace vorn_widgets::primitives {
namespace {

using namespace std::chrono_literals;
constexpr float quarter = std::numbers::pi_v<float> / 2;

class SmallSurfacesTest : public test::KitTest {};

TEST_F(SmallSurfacesTest, aTooltipRisesInOver120MillisecondsAndAtOnceUnderReducedMotion) {
    Tooltip tip(tooltip_text("Bold (Ctrl+B)"));
    tip.show();
    EXPECT_FLOAT_EQ(tip.entry(), 0.0f);
    advance(60ms);
    EXPECT_FLOAT_EQ(tip.entry(), 0.875f);
    theme::Theme::global().reduced_motion = true;
    Tooltip quick(tooltip_text("Italic"));
    quick.show();
    advance(1ms);
    EXPECT_FLOAT_EQ(quick.entry(), 1.0f);
}

TEST_F(SmallSurfacesTest, theDisclosureTurnsAQuarterAndEachChangeStartsFromTheRestingAngle) {
    Disclosure d("fold", false);
    EXPECT_FLOAT_EQ(d.rotation(), 0.0f);
    d.set_open(true);
    advance(60ms);
    EXPECT_FLOAT_EQ(d.rotation(), 0.875f * quarter);
    d.set_open(false);  // mid-turn: closing turns from the open resting angle
    EXPECT_FLOAT_EQ(d.rotation(), quarter);
    advance(120ms);
    EXPECT_FLOAT_EQ(d.rotation(), 0.0f);
    EXPECT_FLOAT_EQ(Disclosure("open", true).rotation(), quarter);
}

TEST_F(SmallSurfacesTest, aDragGhostWithNothingIsAnEmptyPaddedBox) {
    DragGhost empty(std::nullopt, std::nullopt);
    DragGhost full(QString("Report.odt"), IconName::FileText);
    EXPECT_GT(empty.sizeHint().height(), 0);
    EXPECT_GT(full.sizeHint().width(), empty.sizeHint().width());
}

}  // namespace
}  // namespace vorn_widgets::primitives
