#pragma once
// Giving up an open that is still loading: closing its placeholder tab, or quitting, takes it off the tab
// strip at once. The engine runs one request at a time, so a load that does not end soon (a large file it
// cannot make sense of) holds every other tab's typing and saving: after `kLoadAnswerWait` its worker is
// stopped, and the engine restarts and brings the other tabs back as after any engine stop, with what was
// typed into them meanwhile.
//
//   cancel_open(host, tab_id);            // the placeholder's close button
//   end_cancelled_open(host, tab_id, …);  // the open flow, when the given-up load comes back
#include <chrono>
#include <cstdint>

#include "vorn-office/lib/host.hpp"
#include "vorn-office/open/open_flow.hpp"

namespace vorn_office::open {

// How long a given-up load may still hold the engine before its worker is stopped.
inline constexpr std::chrono::milliseconds kLoadAnswerWait{3000};

// Gives up the load of the placeholder tab `tab_id`; false when no open of that id is running.
bool cancel_open(OfficeHost& host, std::uint64_t tab_id);

// True when the load of `tab_id` was given up: its document, if it loaded, is closed again, and nothing
// else happens.
bool end_cancelled_open(OfficeHost& host, std::uint64_t tab_id, const OpenRequest& request,
                        const vorn::Result<LoadResult>& loaded);

// A quit first gives up every running open; true when there were any, and the quit then goes on once they
// are gone and the engine is back.
bool give_up_opens_for_quit(OfficeHost& host);
void resume_quit_after_opens(OfficeHost& host);

}  // namespace vorn_office::open
