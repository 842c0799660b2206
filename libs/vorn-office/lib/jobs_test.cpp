// The return of background work to the window: each way the window can be gone has its own error, the
// continuation never runs then, and a job for a tab that is not open does nothing.
#include <gtest/gtest.h>

#include <memory>

#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-qt/testing/gui_test.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace {

using namespace vorn_office;
using vorn_office::testing::OfficeTestHost;

class Reentering : public vorn_widgets::test::KitTest {};

// The three cases differ only in how far the host got before the call: deleted, alive without a
// window, or alive after its window closed.
TEST_F(Reentering, EachGoneWindowHasItsOwnReason) {
    struct Case {
        std::string_view name;
        std::function<QPointer<OfficeHost>(std::unique_ptr<OfficeTestHost>&)> arrange;
        std::string_view error;
    };
    const Case cases[] = {
        {"released",
         [](auto& host) {
             // The weak pointer is taken while the host is alive, so it is the deletion on the
             // next step that turns it null.
             QPointer<OfficeHost> weak(host.get());
             host.reset();
             return weak;
         },
         "entity released"},
        {"never bound", [](auto& host) { return QPointer<OfficeHost>(host.get()); },
         "the documents have no window"},
        {"closed",
         [](auto& host) {
             // Binding has to come first: `window_bound` stays true after the close, and that is
             // what tells this case from the one never bound.
             host->bind();
             host->close_window();
             return QPointer<OfficeHost>(host.get());
         },
         "window not found"},
    };
    for (const Case& c : cases) {
        // A fresh host for each case, kept until the end of the round, so in the last two cases
        // the weak pointer is still live and the error must come from the window.
        auto host = std::make_unique<OfficeTestHost>();
        QPointer<OfficeHost> weak = c.arrange(host);
        bool ran = false;
        auto back = with_docs_window(weak, [&](OfficeHost&) { ran = true; });
        // Stops the test here on success, because reading `error()` next needs a failed result.
        ASSERT_FALSE(back) << c.name;
        EXPECT_EQ(back.error().error, c.error) << c.name;
        EXPECT_FALSE(ran) << c.name;
    }
}

TEST_F(Reentering, ABoundWindowRunsTheStepAndPassesItsResult) {
    OfficeTestHost host;
    host.bind();
    auto back =
        with_docs_window(QPointer<OfficeHost>(&host), [](OfficeHost& h) { return h.app_id().size(); });
    ASSERT_TRUE(back);
    // The host's app id is "vorn-doc", 8 characters, so the step's return value has come back
    // unchanged.
    EXPECT_EQ(*back, 8u);
}

TEST_F(Reentering, AJobForATabThatIsNotOpenDoesNothingAndLogsNothing) {
    OfficeTestHost host(std::make_shared<vorn_lok::client::WorkerLock>(
        std::string(vorn_lok::client::kWorkerLockName), nullptr));
    host.bind();
    bool stepped = false;
    bool continued = false;
    // No tab was added to this host, so id 42 matches nothing. The step's `int` result is what the
    // continuation would receive.
    spawn_tab_job(
        host, 42,
        [&](vorn_lok::client::EngineClient&, const vorn_lok::client::DocHandle&) {
            stepped = true;
            return 1;
        },
        [&](OfficeHost&, int) { continued = true; });
    EXPECT_FALSE(stepped);
    EXPECT_FALSE(continued);
    // The whole capture must be empty, so a line at any level or from any module fails the test.
    EXPECT_TRUE(vorn_platform::logging::capture_log::records().empty());
}

}  // namespace
