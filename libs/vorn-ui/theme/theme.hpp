#pragma once
// Which palettes and which light or dark mode the kit's theme shows: the suite's appearance and Omarchy-sync
// settings (each overridable from the environment), the desktop's own appearance and the Omarchy theme in
// use. init_theme runs once at start; the settings store and the desktop's appearance observer call
// apply_theme again.
//
//   vorn_ui::theme::init_theme();               // after the settings are loaded
//   vorn_ui::theme::settings_changed(shared);   // the shared settings changed on disk
#include <optional>
#include <string>
#include <vector>

#include "vorn-platform/settings.hpp"
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_ui::theme {

using vorn_platform::settings::Appearance;
using vorn_platform::settings::SharedSettings;

// The choice in force after the environment's overrides.
struct ThemeSettings {
    bool omarchy_sync = true;
    Appearance appearance = Appearance::System;
    bool operator==(const ThemeSettings&) const = default;
};

// A loaded Omarchy theme.
struct OmarchyTheme {
    std::vector<std::string> lacking;  // colour groups the kit's palette stood in for
    std::optional<std::string> name;   // theme.name, trimmed
    vorn_widgets::theme::Palette palette;
    bool dark = false;
};
// Nothing: no usable Omarchy theme.
using OmarchyState = std::optional<OmarchyTheme>;

// What the desktop is asked to draw around the windows.
enum class AppearancePreference { FollowDesktop, Light, Dark };

// The app-wide globals, read and written on the UI thread only.
ThemeSettings& theme_settings();
OmarchyState& omarchy_state();
AppearancePreference appearance_preference();

// VORN_APPEARANCE ("system", "light", "dark", exactly) and VORN_OMARCHY_SYNC over the settings.
ThemeSettings theme_env(const SharedSettings& settings);

// Installs the palettes and the mode; with `now` the mode changes at once, else through the kit's animation.
void apply_theme(bool now);

// The reduced-motion answer for the settings' motion, into the kit's theme; logs "theme: reduced motion {}".
void apply_reduced_motion(const SharedSettings& settings);

// The start-up step: reduced motion, the overrides, the Omarchy folder and its watch, the theme at once.
void init_theme(const SharedSettings& settings);

// The shared settings in force changed: reduced motion, the overrides again, the theme animated.
void settings_changed(const SharedSettings& settings);

}  // namespace vorn_ui::theme
