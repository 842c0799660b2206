#pragma once
// The window set-up's share of recovery: the run's store, or the reason recovery is off for the run, and the
// window's recovery and autosave timers, which start in both cases.
//
//   recover::setup_recovery(host, [] { return autosave_enabled(); });
#include <functional>

#include "vorn-office/lib/host.hpp"

namespace vorn_office::recover {

void setup_recovery(OfficeHost& host, std::function<bool()> autosave_enabled);

}  // namespace vorn_office::recover
