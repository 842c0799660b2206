#pragma once
// The banner "office-stopped" the window shows above its documents while a stop of the engine is recorded:
// the reason, the time of the last recovery point, and "Reopen documents" until the restart is asked.
//
//   delete banner_;                              // at office_changed
//   banner_ = stopped_banner(host, this);        // null while the engine runs
#include <QString>
#include <QWidget>

#include "vorn-office/lib/host.hpp"
#include "vorn-widgets/feedback/messages.hpp"

namespace vorn_office::lok {

// The banner's text: the recorded reason and the local time of this run's last recovery point, or
// "office.stopped.never" without a recovery store or a point yet. Empty while no stop is recorded.
QString stopped_text(const OfficeState& state);

// The banner for the host's engine-stopped state, or null while no stop is recorded.
vorn_widgets::feedback::Banner* stopped_banner(OfficeHost& host, QWidget* parent);

}  // namespace vorn_office::lok
