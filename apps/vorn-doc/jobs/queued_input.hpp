#pragma once
// Flows that need the document in its final state (print, export, merge, comparison) first let the tab's
// view apply what the user typed: a flow that must wait is queued on the office waiting list and runs again
// once the tab's queue has drained.
//
//   if (wait_for_queued_input(host, tab_id, [=](OfficeHost& h) { run_again(h); })) return;
#include <cstdint>
#include <functional>

#include "vorn-office/lib/host.hpp"

namespace vorn_doc::jobs {

// True, with the wait logged and queued, when the tab's view has applied fewer inputs than it queued.
bool wait_for_queued_input(vorn_office::OfficeHost& host, std::uint64_t tab_id,
                           std::function<void(vorn_office::OfficeHost&)> again);

// Runs `action` once a tab that is opening now is ready: its view came up and applied what was queued to it.
void when_tab_ready(vorn_office::OfficeHost& host, std::uint64_t tab_id,
                    std::function<void(vorn_office::OfficeHost&)> action);

}  // namespace vorn_doc::jobs
