#pragma once
// Following the Omarchy theme in use: its folder read at start and watched (without sub-folders); a burst of
// changes turns into one reload 250 ms after its first event.
#include <chrono>
#include <filesystem>

#include "vorn-base/error.hpp"

namespace vorn_ui::theme::watch {

inline constexpr std::chrono::milliseconds kReloadQuiet{250};

// Reads theme/colors.toml, theme.name and theme/light.mode of `folder`; a usable theme replaces the stored
// one and is applied, a refused one is logged and the current colours stay. Fails only as logged.
vorn::Status reload_omarchy_theme(const std::filesystem::path& folder);

// reload_omarchy_theme once, then the watch for as long as the application lives; a watch that cannot start
// is logged ("theme: omarchy sync does not follow changes: {}").
void watch_omarchy_folder(const std::filesystem::path& folder);

// Ends the watch (tests, and a second start in one process).
void stop_watching();

}  // namespace vorn_ui::theme::watch
