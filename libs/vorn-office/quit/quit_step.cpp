/*
 * Turns a quit request into the first move of the close chain, once the current turn of the UI
 * loop is over.
 */
#include "vorn-office/quit/quit_step.hpp"

#include <QCoreApplication>
#include <QTimer>

#include "vorn-office/close/close_flow.hpp"
#include "vorn-office/lib/jobs.hpp"
#include "vorn-office/open/cancel.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::quit {

namespace log = vorn_platform::logging;

void quit_step(const QPointer<OfficeHost>& host) {
    auto asked = with_docs_window(host, [](OfficeHost& h) {
        OfficeState& state = h.office();
        // A true result ends this step here: no tab is asked about and the application is not told
        // to quit.
        if (open::give_up_opens_for_quit(h)) return;
        if (state.tabs.empty())
            QCoreApplication::quit();
        else
            close::request_close_tab(h, state.tabs.front().id, CloseScope::Quit);
    });
    if (asked) return;
    // Nothing is left to ask about once the window has gone; a window that is still there keeps running.
    const bool window_gone = !host || (host->office().window_bound && !host->office().window);
    // Bound with a null window counts as gone, while a window never bound falls through to the log
    // line and the application stays up.
    if (window_gone) {
        QCoreApplication::quit();
        return;
    }
    log::error("vorn_office::close", "office: the quit was not asked: {}", asked.error().error);
}

void defer_quit_step(OfficeHost& host) {
    QPointer<OfficeHost> weak(&host);
    // The timer's context is qApp rather than the host, so the step still runs, and quits, when
    // the host is destroyed before the timer fires.
    QTimer::singleShot(0, qApp, [weak] { quit_step(weak); });
}

}  // namespace vorn_office::quit
