/*
 * Tests the zoom ladder as plain functions, then the zoom control and the status bar as real
 * widgets that are shown, clicked and grabbed. Clicks go to child widgets found by id, and results
 * are read from the window's rem size, the button modes, the log or the drawn pixels. Density and
 * theme mode are set on the global theme, so a test that needs a certain look sets it before
 * building its widgets.
 */
#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <vector>

#include "vorn-widgets/buttons/icon_button.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/shell/bars.hpp"
#include "vorn-widgets/shell/chrome.hpp"
#include "vorn-widgets/shell/status.hpp"
#include "vorn-widgets/shell/window_ops.hpp"
#include "vorn-widgets/typography/fitted.hpp"

namespace vorn_widgets::shell {
namespace {

using namespace status;
using vorn_qt::testing::find_by_id;
using vorn_qt::testing::logged;

// Covers rungs, both bounds and values off the ladder: 87 goes to 80 or 90, 230 can only go out to
// 200, and 40 can only go in to 50.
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
    // An exact comparison holds here: scaling by 16 changes only a double's exponent, so 16 * 1.1
    // and 1760 / 100 give the same number.
    EXPECT_EQ(rem_size(&window), 16 * 1.1);
    EXPECT_EQ(zoom->percent(), 110u);
    EXPECT_EQ(logged("zoom: 110%", "vorn_widgets::shell::status").size(), 1u);
    // 8 of 16 pixels is 50 %, the lowest rung. The size is set behind the control's back, hence
    // the refresh() before the button is checked.
    set_rem_size(&window, 8);
    zoom->refresh();
    auto* out = static_cast<buttons::IconButton*>(find_by_id(zoom, "zoom-out"));
    EXPECT_EQ(out->mode(), buttons::Pressable::Mode::Disabled);
    // 10.72 is 16 * 0.67, which checks that the percent is rounded back to the rung.
    set_rem_size(&window, 10.72);
    zoom->refresh();
    EXPECT_EQ(zoom->percent(), 67u);
    click(find_by_id(zoom, "zoom-reset"));
    EXPECT_EQ(zoom->percent(), 100u);
    // 32 pixels is 200 %, the top rung; zooming out must be possible again there.
    set_rem_size(&window, 32);
    zoom->refresh();
    auto* in = static_cast<buttons::IconButton*>(find_by_id(zoom, "zoom-in"));
    EXPECT_EQ(in->mode(), buttons::Pressable::Mode::Disabled);
    EXPECT_EQ(out->mode(), buttons::Pressable::Mode::Active);
}

TEST_F(StatusTest, OwnerModeShowsTheOwnersValueAndReportsEveryClick) {
    ZoomControl zoom("zoom");
    std::vector<ZoomStep> steps;
    // 400 lies far above the ladder's 200, so an enabled zoom-in button proves that the ladder's
    // bounds do not apply to an owner.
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
    // In owner mode step() returns before zoom_to(), the place that writes this log line.
    EXPECT_TRUE(logged("zoom: 400%").empty());
}

TEST_F(StatusTest, ALongLeftItemIsCutInsteadOfPushingTheRightGroupOut) {
    bars::StatusBar bar;
    auto* words = new bars::StatusBarItem("words");
    words->text(QString("A very long document state that cannot possibly fit in the bar at this width"));
    auto* zoom = new ZoomControl("zoom");
    bar.left(words).right(zoom);
    // 300 pixels is too narrow for the long text, so the left item has to give way to the zoom
    // control.
    bar.resize(300, bar.sizeHint().height());
    bar.show();
    QApplication::processEvents();
    const QRect right(bar.right_group()->geometry());
    // QRect::right() is x + width - 1, so the last pixel of the bar is 299 and the two limits
    // allow 3 to 5 free pixels beside the group.
    EXPECT_LE(right.right(), 300 - 4);
    EXPECT_GE(right.right(), 300 - 6) << "packed to the right edge";
    auto* label = words->findChild<typography::fit::Ellipsis*>();
    // U+2026 is the ellipsis character that ends a cut text.
    EXPECT_TRUE(label->shown().endsWith(QChar(0x2026)));
}

TEST_F(StatusTest, BarHeightAndPillFollowTheDensity) {
    // Set before the bar and the control are built, since the control takes its pill size from the
    // density in its constructor.
    theme::Theme::global().density = theme::Density::Compact;
    bars::StatusBar bar;
    ZoomControl zoom("zoom");
    EXPECT_EQ(bar.sizeHint().height(), 20);
    EXPECT_GE(find_by_id(&zoom, "zoom-reset")->minimumWidth(), 42);
}

// The darkest pixel of a widget drawn on its (light) window background: near black for dark ink, light for
// the light ink of the dark theme.
int darkest(QWidget* w) {
    const QImage img = w->grab().toImage();
    int least = 255;
    // Scans every pixel for the lowest grey value; text edges are blended with the background, so
    // the minimum finds the ink itself.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) least = std::min(least, qGray(img.pixel(x, y)));
    return least;
}

// Built in the light theme, then switched: the items, the zoom figure and its "%" and the title take the
// dark theme's colours.
TEST_F(StatusTest, ItemsZoomAndTitleFollowAThemeSwitch) {
    auto& th = theme::Theme::global();
    th.set_mode_now(theme::ThemeMode::Light);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* title_bar = new chrome::TitleBar("title-bar", std::make_shared<QtWindowOps>(&window),
                                           chrome::ControlsStyle::Plain);
    title_bar->set_title(QString("Report.odt"));
    auto* bar = new bars::StatusBar;
    auto* item = new bars::StatusBarItem("words");
    item->text("12 words").icon(primitives::IconName::ZoomIn);
    auto* zoom = new ZoomControl("zoom");
    bar->left(item).right(zoom);
    column->addWidget(title_bar);
    column->addWidget(bar);
    window.resize(600, 80);
    window.show();
    QApplication::processEvents();
    // One widget per kind of ink, each grabbed alone so that a single stale colour cannot hide
    // behind the others.
    const std::vector<QWidget*> inks = {item, find_by_id(zoom, "zoom-value"), find_by_id(zoom, "zoom-sign"),
                                        find_by_id(title_bar, "title")};
    for (QWidget* w : inks) {
        // Stops the test before darkest() would dereference a null widget.
        ASSERT_NE(w, nullptr);
        EXPECT_LT(darkest(w), 128) << w->objectName().toStdString();
    }
    th.set_mode_now(theme::ThemeMode::Dark);
    QApplication::processEvents();
    for (QWidget* w : inks) EXPECT_GT(darkest(w), 128) << w->objectName().toStdString();
    // The theme is global, so the light mode is put back for whatever runs next.
    th.set_mode_now(theme::ThemeMode::Light);
}

TEST_F(StatusTest, AClickableItemIsAButton) {
    bars::StatusBarItem plain("words");
    plain.text("12 words");
    bars::StatusBarItem link("language");
    link.text("English").clickable();
    EXPECT_NE(QAccessible::queryAccessibleInterface(&plain)->role(), QAccessible::Button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&link)->role(), QAccessible::Button);
}

TEST_F(StatusTest, AnIconOnlyItemIsNamedByItsIcon) {
    bars::StatusBarItem item("spell");
    item.icon(primitives::IconName::ZoomIn).clickable();
    EXPECT_EQ(item.accessibleName(), "zoom-in");
    bars::StatusBarItem tip("saved");
    tip.icon(primitives::IconName::ZoomIn).tooltip("Saved");
    // The tooltip takes precedence over the icon's name once both are given.
    EXPECT_EQ(tip.accessibleName(), "Saved");
}

}  // namespace
}  // namespace vorn_widgets::shell
