// The quit step without an engine: a window that was never bound is not asked and says so; a window that has
// gone leaves nothing to ask about.
#include <gtest/gtest.h>

#include "vorn-office/quit/quit_step.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace {

using namespace vorn_office;
using vorn_qt::testing::logged;

class QuitStep : public vorn_widgets::test::KitTest {};

TEST_F(QuitStep, IsNotAskedOfAnUnboundWindowAndGoesAheadWhenTheWindowHasGone) {
    const struct {
        bool bind;
        bool close;
        bool refused;
    } cases[] = {{false, false, true}, {true, true, false}};
    for (const auto& c : cases) {
        vorn_platform::logging::capture_log::clear();
        vorn_office::testing::OfficeTestHost host;
        if (c.bind) host.bind();
        if (c.close) host.close_window();
        quit::quit_step(&host);
        EXPECT_EQ(logged("office: the quit was not asked: the documents have no window", "vorn_office::close")
                      .size(),
                  c.refused ? 1u : 0u);
    }
}

}  // namespace
