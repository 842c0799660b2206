#include <QApplication>
#include <QMouseEvent>

#include <vector>

#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/shell/bars.hpp"
#include "vorn-widgets/shell/status.hpp"
#include "vorn-widgets/typography/fitted.hpp"

namespace vorn_widgets::shell {
namespace {

using namespace status;
using vorn_qt::testing::find_by_id;
using vorn_qt::testing::logged;

TEST(ZoomLadder, StepsGoToTheNeighbouringRungs) {
    struct Case {
        std::uint32_t p;
        std::optional<std::uint32_t> out, in;
    } cases[] = {
        {100, 90, 110}, {50, std::nullopt, 67}, {200, 175, std::nullopt}, {230, 200, std::nullopt},
        {87, 80, 90},   {67, 50, 75},           {40, std::nullopt, 50},   {175, 150, 200},
    };
    for (auto c : cases) {
        EXPECT_EQ(zoom_out_target(c.p), c.out) << c.p;
        EXPECT_EQ(zoom_in_target(c.p), c.in) << c.p;
    }
}

using vorn_qt::testing::click;

class StatusTest : public test::KitTest {};

TEST_F(StatusTest, WindowModeZoomsTheWindowAlongTheLadderAndDisablesAtTheBounds) {
    QWidget window;
    auto* zoom = new ZoomControl("zoom", &window);
    window.show();
    EXPECT_EQ(zoom->percent(), 100u);
    click(find_by_id(zoom, "zoom-in"));
    EXPECT_EQ(rem_size(&window), 16 * 1.1);
    EXPECT_EQ(zoom->percent(), 110u);
    EXPECT_EQ(logged("zoom: 110%", "vorn_widgets::shell::status").size(), 1u);
    set_rem_size(&window, 8);
    zoom->refresh();
    auto* out = static_cast<buttons::IconButton*>(find_by_id(zoom, "zoom-out"));
    EXPECT_EQ(out->mode(), buttons::Pressable::Mode::Disabled);
    set_rem_size(&window, 10.72);
    zoom->refresh();
    EXPECT_EQ(zoom->percent(), 67u);
    click(find_by_id(zoom, "zoom-reset"));
    EXPECT_EQ(zoom->percent(), 100u);
    set_rem_size(&window, 32);
    zoom->refresh();
    auto* in = static_cast<buttons::IconButton*>(find_by_id(zoom, "zoom-in"));
    EXPECT_EQ(in->mode(), buttons::Pressable::Mode::Disabled);
    EXPECT_EQ(out->mode(), buttons::Pressable::Mode::Active);
}

TEST_F(StatusTest, OwnerModeShowsTheOwnersValueAndReportsEveryClick) {
    ZoomControl zoom("zoom");
    std::vector<ZoomStep> steps;
    zoom.controlled(400, [&](ZoomStep s) { steps.push_back(s); });
    zoom.show();
    EXPECT_EQ(zoom.percent(), 400u);
    auto* in = static_cast<buttons::IconButton*>(find_by_id(&zoom, "zoom-in"));
    EXPECT_EQ(in->mode(), buttons::Pressable::Mode::Active);
    click(in);
    click(find_by_id(&zoom, "zoom-out"));
    click(find_by_id(&zoom, "zoom-reset"));
    EXPECT_EQ(steps, (std::vector{ZoomStep::In, ZoomStep::Out, ZoomStep::Reset}));
    EXPECT_EQ(zoom.percent(), 400u) << "the owner changes the value, not the control";
    EXPECT_TRUE(logged("zoom: 400%").empty());
}

TEST_F(StatusTest, ALongLeftItemIsCutInsteadOfPushingTheRightGroupOut) {
    bars::StatusBar bar;
    auto* words = new bars::StatusBarItem("words");
    words->text(QString("A very long document state that cannot possibly fit in the bar at this width"));
    auto* zoom = new ZoomControl("zoom");
    bar.left(words).right(zoom);
    bar.resize(300, bar.sizeHint().height());
    bar.show();
    QApplication::processEvents();
    const QRect right(bar.right_group()->geometry());
    EXPECT_LE(right.right(), 300 - 4);
    EXPECT_GE(right.right(), 300 - 6) << "packed to the right edge";
    auto* label = words->findChild<typography::fit::Ellipsis*>();
    EXPECT_TRUE(label->shown().endsWith(QChar(0x2026)));
}

TEST_F(StatusTest, BarHeightAndPillFollowTheDensity) {
    theme::Theme::global().density = theme::Density::Compact;
    bars::StatusBar bar;
    ZoomControl zoom("zoom");
    EXPECT_EQ(bar.sizeHint().height(), 20);
    EXPECT_GE(find_by_id(&zoom, "zoom-reset")->minimumWidth(), 42);
}

TEST_F(StatusTest, AnIconOnlyItemIsNamedByItsIcon) {
    bars::StatusBarItem item("spell");
    item.icon(primitives::IconName::ZoomIn).clickable();
    EXPECT_EQ(item.accessibleName(), "zoom-in");
    bars::StatusBarItem tip("saved");
    tip.icon(primitives::IconName::ZoomIn).tooltip("Saved");
    EXPECT_EQ(tip.accessibleName(), "Saved");
}

}  // namespace
}  // namespace vorn_widgets::shell
