/*
 * Toggles sections and resizes their content, moves time on with `advance`, and compares the
 * height, the settled state and the content's visibility with the expected animation.
 */
#include "vorn-widgets/layout/collapse.hpp"

#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::layout::collapse {
namespace {

using namespace std::chrono_literals;

// Made without a parent: the section's layout takes it in, so it is destroyed along with the
// section.
QWidget* block(int h) {
    auto* w = new QWidget;
    w->setFixedHeight(h);
    return w;
}

class CollapsibleTest : public test::KitTest {};

TEST_F(CollapsibleTest, CreatedOpenItShowsAtOnceThenShrinksAndDropsItsContent) {
    Collapsible c("details", block(100), true);
    c.show();
    EXPECT_TRUE(c.settled());
    EXPECT_EQ(c.body_height(), 100);
    c.set_open(false);
    advance(100ms);
    // 100 of 200 ms puts the symmetric easing at 0.5, and a closing section shows (1 - 0.5) * 100
    // = 50.
    EXPECT_EQ(c.body_height(), 50) << "half way through the eased shrink";
    advance(100ms);
    EXPECT_EQ(c.body_height(), 0);
    EXPECT_EQ(c.height(), 0);
    EXPECT_FALSE(c.content()->isVisible());
}

TEST_F(CollapsibleTest, ReToggledMidAnimationItStartsAfreshInTheNewDirection) {
    Collapsible c("details", block(100), true);
    c.show();
    c.set_open(false);
    advance(100ms);
    c.set_open(true);
    // The restarted animation is at 0, so an opening section shows 0 * 100.
    EXPECT_EQ(c.body_height(), 0) << "the opening starts at height 0, not at the 50 on screen";
    EXPECT_EQ(c.fold().changes, 2u);
    advance(200ms);
    EXPECT_EQ(c.body_height(), 100);
    EXPECT_TRUE(c.content()->isVisible());
}

TEST_F(CollapsibleTest, WithReducedMotionAToggleSettlesAfterOneMillisecond) {
    theme::Theme::global().reduced_motion = true;
    Collapsible c("details", block(80), false);
    c.show();
    EXPECT_EQ(c.body_height(), 0);
    c.set_open(true);
    advance(1ms);
    EXPECT_TRUE(c.settled());
    EXPECT_EQ(c.body_height(), 80);
}

TEST_F(CollapsibleTest, ContentThatChangesSizeIsMeasuredAgain) {
    auto* content = block(40);
    Collapsible c("details", content, true);
    c.show();
    content->setFixedHeight(90);
    // The new height is announced by a posted LayoutRequest, so it is measured once events have
    // run, not inside setFixedHeight.
    advance(0ms);
    EXPECT_EQ(c.fold().height, 90);
    EXPECT_EQ(c.height(), 90);
}

}  // namespace
}  // namespace vorn_widgets::layout::collapse
