#pragma once
// The orderly end: every document and the office destroyed, the profile's stale lock and the engine's
// temporary entries removed; and the hooks that print a native stack when the worker crashes.
#include <filesystem>

#include "vorn-base/error.hpp"

namespace vorn_lok::worker {

vorn::Status teardown();
// Runs teardown and ends the process: with `status`, or 1 after "lok-worker: teardown failed: {}".
[[noreturn]] void teardown_and_exit(int status);

// Removes `.lock` and the entries of `tmp` whose names begin with "lu". A link among them is removed
// itself, never what it points at, so nothing outside the profile is touched.
vorn::Status clean_profile(const std::filesystem::path& profile);

void install_fatal_handlers();

// Ends the worker, its profile cleaned, a few seconds after the process that started it is gone. The end
// of input ends it too, but only once the engine comes back to read it: a load of a large file can keep it
// for minutes, long after the window that asked for it has ended.
void end_when_the_window_is_gone();

}  // namespace vorn_lok::worker
