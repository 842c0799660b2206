#pragma once
// The graphics probe run once at start-up, before the UI starts.
namespace vorn_platform::graphics {

// On Linux the backend is left to the UI layer; the probe only says so in the log.
void probe_graphics();

}  // namespace vorn_platform::graphics
