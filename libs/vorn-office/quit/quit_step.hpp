#pragma once
// The office layer's share of a quit request: every tab is closed, or asked about, before the application
// quits. The window registers `defer_quit_step` as its quit flow with the shell; the step then runs once the
// current update has finished and starts the close chain with the scope Quit (close_flow.hpp), whose end
// quits the application and whose every stop tells the shell that the quit stopped.
#include <QPointer>

#include "vorn-office/lib/host.hpp"

namespace vorn_office::quit {

// Closes the first tab with the scope Quit, or quits at once when there is none or the window has gone.
void quit_step(const QPointer<OfficeHost>& host);

// The window's quit flow: `quit_step` after the current turn of the UI loop.
void defer_quit_step(OfficeHost& host);

}  // namespace vorn_office::quit
