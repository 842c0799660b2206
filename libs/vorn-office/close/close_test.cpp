// What a closed tab frees in the window, over a scripted engine: the window's own dialog of that tab, and the
// view's tile images, released on the window's next turn or gone with a window that closed first; and which
// tab comes forward after it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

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
            add_tab(id);
            host_.office().tabs.back().view->cache.tiles[{0, 0}] = {
                std::make_shared<const QImage>(256, 256, QImage::Format_ARGB32), false, 0};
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
    void add_tab(std::uint64_t id) {
        DocumentTab tab;
        tab.id = id;
        tab.display_name = "tab " + std::to_string(id);
        tab.view = make_view_handle(
            new LokView(std::make_shared<vorn_lok::view::testing::ScriptedEngine>(), {12000, 40000, {}}));
        host_.office().tabs.push_back(std::move(tab));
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

TEST_F(RemoveTab, ClosingTheActiveTabBringsTheLastTabOfTheStripForward) {
    add_tab(2);
    add_tab(3);
    struct Case {
        std::uint64_t active;
        std::uint64_t closed;
        std::optional<std::uint64_t> then;
    };
    // Over the strip 0 1 2 3, or what is left of it.
    const Case cases[] = {
        {1, 1, 3},  // the last tab, not the neighbour: 0 2 3
        {3, 3, 2},  // 0 2
        {0, 2, 0},  // another tab than the active one: 0
        {0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        host_.office().active_tab = c.active;
        ASSERT_TRUE(close::remove_tab(host_, c.closed));
        EXPECT_EQ(host_.office().active_tab, c.then) << c.closed;
    }
}

TEST_F(RemoveTab, TilesOfAWindowThatWentFirstGoWithIt) {
    ASSERT_TRUE(close::remove_tab(host_, 0));
    host_.close_window();
    EXPECT_TRUE(wait_until([] { return logged(kImagesGone); }, std::chrono::seconds(30)));
}

}  // namespace
