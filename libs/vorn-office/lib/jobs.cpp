/*
 * Decides whether a finished background job may still enter its window, and logs the refusals.
 * Handing out the engine pool also installs the quit hook, so the flag this check reads is kept
 * from the first job on.
 */
#include "vorn-office/lib/jobs.hpp"

#include <QApplication>
#include <QWidget>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_office {

namespace {

std::atomic<bool>& quitting_flag() {
    static std::atomic<bool> flag{false};
    return flag;
}

void hook_quit() {
    static bool hooked = false;
    // Without an application nothing is marked as hooked, so a later job tries again.
    if (hooked || !qApp) return;
    hooked = true;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { quitting_flag().store(true); });
}

}  // namespace

bool app_quitting() { return quitting_flag().load() || QCoreApplication::closingDown(); }

void log_reentry_failure(const Reentry& failure, const std::source_location& spawned) {
    vorn_platform::logging::error("vorn_office", "{} (task spawned at {}:{})", failure.error,
                                  spawned.file_name(), spawned.line());
}

namespace detail {

std::optional<Reentry> reentry_refused(const QPointer<OfficeHost>& host) {
    if (!host) return Reentry{"entity released"};
    const QPointer<QWidget>& window = host->office().window;
    // A window never bound and one already destroyed are both null here; window_bound tells them
    // apart, and the destroyed one is reported last.
    if (window.isNull() && !host->office().window_bound) return Reentry{"the documents have no window"};
    if (!qApp) return Reentry{"app was released"};
    if (app_quitting()) return Reentry{"app is quitting"};
    if (!window) return Reentry{"window not found"};
    return std::nullopt;
}

QThreadPool& engine_pool(OfficeHost& host) {
    hook_quit();
    return *host.office().engine_pool;
}

}  // namespace detail

}  // namespace vorn_office
