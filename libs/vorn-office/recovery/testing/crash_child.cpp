// The program a crash test kills: a host with the recovery store of the given app folder opens a blank work
// copy, or the given file, types the given text, takes recovery points until the first one is written,
// prints "point {slot}" and then runs until it is killed.
//
//   vorn-office-crash-child APP_FOLDER WORK_FOLDER PROFILE_FOLDER TEXT [FILE]
#include <unistd.h>
#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "support/files.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-office/recovery/points.hpp"
#include "vorn-office/tests/flat_text.hpp"
#include "vorn-office/tests/office_test_host.hpp"
#include "vorn-qt/asset_source.hpp"
#include "vorn-widgets/assets.hpp"
#include "vorn-widgets/lib.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace fs = std::filesystem;
using namespace vorn_office;

namespace {

// Runs the event loop by hand until `done` holds, since app.exec() starts only at the end of main.
// False means that 90 seconds went by.
bool wait_for(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Goes to stderr, so stdout carries nothing of this program's but the "point" line.
int fail(const char* what) {
    std::fprintf(stderr, "crash child: %s\n", what);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) return fail("usage: APP_FOLDER WORK_FOLDER PROFILE_FOLDER TEXT [FILE]");
    QApplication app(argc, argv);
    vorn_qt::set_asset_source(std::make_shared<vorn_widgets::Assets>());
    if (!vorn_widgets::init()) return fail("the kit did not start");
    vorn_widgets::theme::Theme::install();

    const fs::path app_folder = argv[1], work = argv[2], profile = argv[3];
    auto client = vorn_lok::client::test_support::start_engine(profile);
    if (!client) return fail("no engine");
    auto lock = std::make_shared<vorn_lok::client::WorkerLock>(std::string(vorn_lok::client::kWorkerLockName),
                                                               std::move(*client));
    vorn_office::testing::OfficeTestHost host(lock, work);
    QWidget window;
    bind_window(host.office(), nullptr, &window);
    // The child's own process id goes into the session lock. Once the child is killed, the lock
    // still says "open" with the id of an ended process, which the next opening reads as a crash.
    auto store = recover::open_recovery_store_at(app_folder, ::getpid());
    if (!store) return fail("no recovery store");
    // Has to be in place before the document opens: register_open_tab makes no slot without a
    // store, and the wait for a point below looks the slot up.
    host.office().recovery = std::move(*store);

    if (argc == 6) {
        open::open_path(host, argv[5], "");
    } else {
        auto folder = open::scratch_path(work, 0);
        if (!folder) return fail("no work folder");
        vorn_test_support::write_file(*folder / "blank.fodt", vorn_office::testing::flat_text(""));
        open::start_open(host, host.office().tab_counter++, open::CopyRequest{*folder / "blank.fodt"});
    }
    // Looks for id 0, so the document opened above has to be the host's first tab.
    auto tab = [&] { return find_tab(host.office(), 0); };
    if (!wait_for([&] { return tab() != nullptr; })) return fail("the document did not open");
    tab()->view->type_text(argv[4]);

    // `at` throws when the tab has no slot, so a missing registration ends the child at once
    // instead of using up the wait.
    auto& open_tabs = host.office().recovery->open_tabs;
    if (!wait_for([&] {
            if (open_tabs.at(0).last_point_revision) return true;
            // Points are asked for by hand because setup_recovery, which starts the timers, is not
            // called here. While a job is in flight the loop only waits; otherwise it asks again,
            // until a revision is recorded.
            if (!open_tabs.at(0).busy) recover::recover_due_tabs(host);
            return false;
        }))
        return fail("no recovery point");
    std::printf("point %s\n", open_tabs.at(0).entry.slot.c_str());
    // A piped stdout is buffered in full and a killed process flushes nothing, so without this the
    // waiting test might never see the line.
    std::fflush(stdout);
    // Keeps the process, its open tab and its session lock in place until the kill arrives.
    return app.exec();
}
