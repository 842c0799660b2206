/*
 * Settles the recovery data when the application ends: the index is written, then the run is
 * marked clean if no tab looks unsaved. The observer listens to two signals, the last window
 * closing and the application about to quit, and the first that finds the window still there does
 * the work, once.
 */
#include "vorn-office/quit/quit_recovery.hpp"

#include <QGuiApplication>

#include <algorithm>

#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/recovery/index.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::quit {

namespace log = vorn_platform::logging;

namespace {
constexpr std::string_view kTarget = "vorn_office::recover";
}  // namespace

void quit_recovery(OfficeHost& host) {
    OfficeState& state = host.office();
    if (state.recovery) {
        if (auto written = recover::write_recovery_index_now(*state.recovery); !written)
            log::error(kTarget, "recovery: the index is not saved at quit: {}", written.error().message);
    }
    // Also true for an empty list, so a quit with no tabs open counts as clean.
    if (!std::ranges::all_of(state.tabs, close::looks_saved)) {
        log::warn(kTarget, "recovery: quit with unsaved tabs; points stay");
        return;
    }
    if (state.recovery) recover::mark_clean_quit(*state.recovery);
}

QuitObserver::QuitObserver(OfficeHost& host) : QObject(&host), host_(&host) {
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QuitObserver::application_quits);
    if (auto* gui = qobject_cast<QGuiApplication*>(qApp))
        connect(gui, &QGuiApplication::lastWindowClosed, this, &QuitObserver::last_window_closed);
}

void QuitObserver::application_quits() { run_once(); }

void QuitObserver::last_window_closed() {
    // If the application outlives its last window, running now would use up the single run before
    // the real quit.
    if (QGuiApplication::quitOnLastWindowClosed()) run_once();
}

void QuitObserver::run_once() {
    // The app's own quitting flag is already up here, so the window is tested directly.
    if (done_ || !host_ || !host_->office().window) return;
    done_ = true;
    quit_recovery(*host_);
}

// The host is the observer's QObject parent and deletes it; callers must not.
QuitObserver* watch_quit(OfficeHost& host) { return new QuitObserver(host); }

}  // namespace vorn_office::quit
