// Real quits on the real worker. Each quit runs the application's event loop to its end, so it runs in a
// child process of its own (a death test that re-runs this program); the parent then reads what the quit
// left in the app folder: session.lock gone after a clean end, kept with the index entry of an edited tab.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/files.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/quit/quit_recovery.hpp"
#include "vorn-office/quit/quit_step.hpp"
#include "vorn-office/recovery/points.hpp"
#include "vorn-office/recovery/store.hpp"
#include "vorn-office/tests/app_data.hpp"
#include "vorn-office/tests/office_engine_test.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorn_office;
using vorn_office::testing::flat_text;
using vorn_office::testing::kEngineDeadline;
constexpr const char* kDirVariable = "VORN_QUIT_TEST_DIR";

class QuitOnEngine : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The child inherits the parent's folder, so the parent can read what the child's quit left.
        if (const char* inherited = std::getenv(kDirVariable)) {
            root_ = inherited;
        } else {
            owned_ = std::make_unique<vorn_test_support::TempDir>("vorn-office-quit");
            root_ = owned_->path();
            ::setenv(kDirVariable, root_.c_str(), 1);
        }
        app_folder_ = root_ / "VornOffice" / "vorn-doc";
    }
    void TearDown() override {
        if (owned_) ::unsetenv(kDirVariable);
        KitTest::TearDown();
    }

    // In the child: a host with a recovery store over a new worker, `prepare` run with the tabs it opens,
    // then the event loop until the application quits. Never returns.
    [[noreturn]] void run_until_quit(
        const std::function<void(vorn_office::testing::OfficeTestHost&)>& prepare) {
        vorn_office::testing::use_app_data(root_);
        auto client = vorn_lok::client::test_support::start_engine(root_ / "profile");
        if (!client) std::_Exit(10);
        auto lock = std::make_shared<vorn_lok::client::WorkerLock>(
            std::string(vorn_lok::client::kWorkerLockName), std::move(*client));
        fs::create_directories(root_ / "work");
        vorn_office::testing::OfficeTestHost host(lock, root_ / "work");
        host.bind();
        auto store = recover::open_recovery_store_at(app_folder_, ::getpid());
        if (!store) std::_Exit(11);
        host.office().recovery = std::move(*store);
        quit::watch_quit(host);
        prepare(host);
        QTimer::singleShot(kEngineDeadline, qApp, [] { std::_Exit(12); });
        const int status = QApplication::exec();
        std::_Exit(status);
    }

    std::uint64_t open_file(vorn_office::testing::OfficeTestHost& host, const std::string& name) {
        const fs::path path = root_ / name;
        vorn_test_support::write_file(path, flat_text(name));
        open::open_path(host, path, "");
        if (!wait_until([&] { return host.office().pending_opens.empty() && !host.office().tabs.empty(); },
                        kEngineDeadline))
            std::_Exit(13);
        return host.office().tabs.back().id;
    }

    bool lock_left() const { return fs::exists(app_folder_ / "session.lock"); }

    fs::path root_;
    fs::path app_folder_;
    std::unique_ptr<vorn_test_support::TempDir> owned_;
};

TEST_F(QuitOnEngine, AQuitWhoseTabsAreAllSavedClosesThemAndRemovesTheSessionLock) {
    EXPECT_EXIT(run_until_quit([&](vorn_office::testing::OfficeTestHost& host) {
                    open_file(host, "first.fodt");
                    open_file(host, "second.fodt");
                    quit::defer_quit_step(host);
                }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(lock_left());
    EXPECT_EQ(vorn_test_support::read_file(app_folder_ / "recovery" / "index.json"), "[]");
}

TEST_F(QuitOnEngine, AQuitPastTheCloseChainWithAnEditedTabKeepsTheLockAndTheTabsPoint) {
    EXPECT_EXIT(run_until_quit([&](vorn_office::testing::OfficeTestHost& host) {
                    const auto id = open_file(host, "edited.fodt");
                    auto& view = *find_tab(host.office(), id)->view;
                    view.type_text("Unsaved ");
                    // A tab is due for a point once the engine has applied all of its input.
                    if (!wait_until(
                            [&] {
                                const DocumentTab* tab = find_tab(host.office(), id);
                                return tab->engine_modified &&
                                       tab->view->inputs_applied >= tab->view->inputs_queued;
                            },
                            kEngineDeadline))
                        std::_Exit(14);
                    recover::recover_due_tabs(host);
                    if (!wait_until([&] { return host.office().recovery->last_point_time.has_value(); },
                                    kEngineDeadline))
                        std::_Exit(15);
                    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
                }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(lock_left());
    EXPECT_NE(
        vorn_test_support::read_file(app_folder_ / "recovery" / "index.json").find(R"("name":"edited.fodt")"),
        std::string::npos);
    // The next start reads the run as crashed and keeps the tab's entry for the reopen.
    auto next = recover::open_recovery_store_at(app_folder_, ::getpid());
    ASSERT_TRUE(next) << next.error().message;
    ASSERT_EQ(next->last_run.size(), 1u);
    EXPECT_EQ(next->last_run.front().name, "edited.fodt");
}

TEST_F(QuitOnEngine, ClosingTheMainWindowWithNothingUnsavedEndsTheRunCleanly) {
    EXPECT_EXIT(run_until_quit([&](vorn_office::testing::OfficeTestHost& host) {
                    close::close_tab_now(host, open_file(host, "read.fodt"));
                    host.window()->show();
                    // The window is released as soon as it has closed, before the application's quit.
                    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, [&host] {
                        QTimer::singleShot(0, qApp, [&host] { host.close_window(); });
                    });
                    QTimer::singleShot(0, host.window(), [&host] { host.window()->close(); });
                }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(lock_left());
}

}  // namespace
