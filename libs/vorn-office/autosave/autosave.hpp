#pragma once
// Autosave: with the app's setting on, an edited ODF text or DOCX file of its own, opened plainly, is saved
// in place once it has stood unchanged for one timer period, that is at the second tick that finds it a
// candidate at the same revision. It only starts ordinary saves of the save flow.
//
//   start_autosave_timer(host);           // the window's set-up: a tick every 2 s
//   autosave_tick(host, enabled);         // one tick (tests drive it directly)
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "vorn-office/lib/host.hpp"

namespace vorn_office::autosave {

// The candidates of this tick, in tab order, as (tab id, view revision).
std::vector<std::pair<std::uint64_t, std::uint64_t>> autosave_candidates(const OfficeState& state);

// One tick on the UI thread; `enabled` is the app's autosave setting as read for this tick.
void autosave_tick(OfficeHost& host, bool enabled);

// A tick every 2 s while the host lives, reading the setting each time.
class AutosaveTimer : public QObject {
    Q_OBJECT
  public:
    AutosaveTimer(OfficeHost& host, std::function<bool()> enabled);

  private:
    QPointer<OfficeHost> host_;
    std::function<bool()> enabled_;
    QTimer timer_;
};
AutosaveTimer* start_autosave_timer(OfficeHost& host, std::function<bool()> enabled);

}  // namespace vorn_office::autosave
