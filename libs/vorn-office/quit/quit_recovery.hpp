#pragma once
// What a quit leaves for the next start: the recovery index written once more, and session.lock removed
// only when no tab holds unsaved changes, so that the next start reads any other end as a crash and offers
// the tabs' recovery points.
//
//   watch_quit(host);   // the window's set-up: quit_recovery runs once per quit, while the window exists
#include <QObject>
#include <QPointer>

#include "vorn-office/lib/host.hpp"

namespace vorn_office::quit {

// On the UI thread: the index write at quit, then the clean-quit mark when every tab looks saved.
void quit_recovery(OfficeHost& host);

// Runs quit_recovery once when the application quits by any path. A quit by closing the main window runs it
// as that window closes, while the window still exists; by the application's aboutToQuit it may be gone.
class QuitObserver : public QObject {
  public:
    explicit QuitObserver(OfficeHost& host);

    // The application's aboutToQuit: nothing when the window or the host has gone, or the step already ran.
    void application_quits();
    // The last window closed: the application quits next when it quits on its last window.
    void last_window_closed();

  private:
    void run_once();
    QPointer<OfficeHost> host_;
    bool done_ = false;
};

QuitObserver* watch_quit(OfficeHost& host);

}  // namespace vorn_office::quit
