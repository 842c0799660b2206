// What a closed tab frees in the window, over a scripted engine: the window's own dialog of that tab, and the
// view's tile images, released on the window's next turn or gone with a window that closed first.
#include <gtest/gtest.h>

#include <memory>

#include "vorn-lok/view/scripted_engine.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_office;
using vorn_lok::view::LokView;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

constexpr std::string_view kImagesGone = "office: the window went, and its images with it";

class RemoveTab : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        capture_log::capture("info");
        capture_log::clear();
        host_.bind();
        for (std::uint64_t id : {0, 1}) {
            DocumentTab tab;
            tab.id = id;
            tab.display_name = "tab " + std::to_string(id);
            tab.view = make_view_handle(
                new LokView(std::make_shared<vorn_lok::view::testing::ScriptedEngine>(), {12000, 40000, {}}));
            tab.view->cache.tiles[{0, 0}] = {std::make_shared<const QImage>(256, 256, QImage::Format_ARGB32),
                                             false, 0};
            host_.office().tabs.push_back(std::move(tab));
        }
    }
    void TearDown() override {
        host_.office().tabs.clear();
        KitTest::TearDown();
    }
    static bool logged(std::string_view message) {
        for (const auto& r : capture_log::records())
            if (r.message == message) return true;
        return false;
    }
    vorn_office::testing::OfficeTestHost host_;
};

TEST_F(RemoveTab, DropsTheTabsOutputDialogAndReleasesItsTilesOnTheNextTurn) {
    auto view = find_tab(host_.office(), 1)->view;
    ASSERT_TRUE(close::remove_tab(host_, 1));
    EXPECT_EQ(host_.output_dialogs_dropped, std::vector<std::uint64_t>{1});
    EXPECT_TRUE(view->cache.tiles.empty());
    wait_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(logged(kImagesGone));
    EXPECT_TRUE(logged("office: closed tab 1"));
    // A tab that has closed already frees nothing twice.
    EXPECT_FALSE(close::remove_tab(host_, 1));
    EXPECT_EQ(host_.output_dialogs_dropped.size(), 1u);
}

TEST_F(RemoveTab, TilesOfAWindowThatWentFirstGoWithIt) {
    ASSERT_TRUE(close::remove_tab(host_, 0));
    host_.close_window();
    EXPECT_TRUE(wait_until([] { return logged(kImagesGone); }, std::chrono::seconds(30)));
}

}  // namespace
