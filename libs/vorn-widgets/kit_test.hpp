#pragma once
// The fixture of the kit's widget tests: the kit started once per process with its own asset source, and a
// fresh Theme for every test.
#include <QThreadPool>

#include <memory>

#include "vorn-qt/asset_source.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-widgets/assets.hpp"
#include "vorn-widgets/documents/script_engine.hpp"
#include "vorn-widgets/lib.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::test {

class KitTest : public vorn_qt::testing::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        static const bool started = [] {
            vorn_qt::set_asset_source(std::make_shared<Assets>());
            auto status = init();
            EXPECT_TRUE(status.has_value()) << status.error().message;
            return status.has_value();
        }();
        ASSERT_TRUE(started);
        theme::Theme::install();
        vorn_platform::logging::capture_log::clear();
    }
};

// A test program never deletes its application, so nothing ends the background work before exit unloads
// the libraries it runs in: the pool's jobs (which may wait for a script engine) and then the engines end
// after the last test.
class EndBackgroundWork : public ::testing::Environment {
  public:
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone(30'000);
        documents::stop_script_engines();
        QThreadPool::globalInstance()->waitForDone(30'000);
    }
};
inline ::testing::Environment* const kEndBackgroundWork =
    ::testing::AddGlobalTestEnvironment(new EndBackgroundWork);

}  // namespace vorn_widgets::test
