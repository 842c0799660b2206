// The engine-stopped banner: its text with and without a last recovery point, its button only until the
// restart is asked, and how it looks in both themes.
#include <gtest/gtest.h>

#include <QLabel>

#include <chrono>
#include <memory>
#include <optional>

#include "vorn-office/lok/stopped_banner.hpp"
#include "vorn-office/recovery/points.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace {

using namespace vorn_office;
using PointTime = std::chrono::system_clock::time_point;

class StoppedBanner : public vorn_widgets::test::KitTest {
  protected:
    // GoogleTest builds a new fixture for each test, so a stop or a restart recorded in one test
    // does not reach the next.
    vorn_office::testing::OfficeTestHost host_;
};

TEST_F(StoppedBanner, NamesTheReasonAndTheLastPointOrNoneYet) {
    // The expected time goes through the same time_text as the banner, so the test holds in
    // whatever time zone it runs.
    const PointTime point = std::chrono::system_clock::from_time_t(1'780'000'000);
    const struct {
        bool store;
        std::optional<PointTime> last_point;
        std::string at;
    } cases[] = {
        {false, std::nullopt, "none yet"},
        {true, std::nullopt, "none yet"},
        {true, point, recover::time_text(point)},
    };
    host_.office().engine_stopped = "signal: 9 (SIGKILL)";
    for (const auto& c : cases) {
        // The store of the row before must go, or the row without a store would find one.
        host_.office().recovery.reset();
        // The second row makes a store whose point is still empty, which must read the same as no
        // store.
        if (c.store) host_.office().recovery.emplace().last_point_time = c.last_point;
        EXPECT_EQ(lok::stopped_text(host_.office()).toStdString(),
                  "The document engine stopped (signal: 9 (SIGKILL)). Last recovery point: " + c.at + ".");
    }
}

TEST_F(StoppedBanner, ShowsOnlyWhileAStopIsRecordedAndOffersReopenUntilItIsAsked) {
    // Owns both banners below and deletes them when the test ends.
    QWidget parent;
    EXPECT_EQ(lok::stopped_banner(host_, &parent), nullptr);
    EXPECT_TRUE(lok::stopped_text(host_.office()).isEmpty());

    host_.office().engine_stopped = "exit status: 1";
    auto* banner = lok::stopped_banner(host_, &parent);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->objectName(), "office-stopped");
    auto* button = banner->findChild<QWidget*>("action");
    ASSERT_NE(button, nullptr);

    host_.office().restart_asked = true;
    // The first banner keeps the button it was built with, so the effect of restart_asked shows
    // only in a second one.
    auto* asked = lok::stopped_banner(host_, &parent);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->findChild<QWidget*>("action"), nullptr);
}

TEST_F(StoppedBanner, WritesScreenshotsInBothThemes) {
    host_.office().engine_stopped = "signal: 9 (SIGKILL)";
    host_.office().recovery.emplace().last_point_time = std::chrono::system_clock::from_time_t(1'780'000'000);
    for (bool dark : {false, true}) {
        // The mode is set before the banner is built, so the widget is created and grabbed under
        // the theme its file name states.
        vorn_widgets::theme::Theme::global().set_mode_now(dark ? vorn_widgets::theme::ThemeMode::Dark
                                                               : vorn_widgets::theme::ThemeMode::Light);
        // Without a parent nothing else deletes the banner, so the pointer owns it for this round.
        std::unique_ptr<QWidget> banner(lok::stopped_banner(host_, nullptr));
        // No layout sizes a widget without a parent, so the width is fixed and the height follows
        // the banner's own hint.
        banner->resize(760, banner->sizeHint().height());
        const auto file = vorn_qt::testing::screenshot_dir() /
                          (dark ? "office-stopped-dark.png" : "office-stopped-light.png");
        EXPECT_TRUE(vorn_qt::testing::grab_png(banner.get(), file));
    }
}

}  // namespace
