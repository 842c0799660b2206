#pragma once
// Puts the shared appearance and motion in force in the widget kit, and keeps them in force while the shared
// settings change (in this app's settings window or in another app of the suite). The language applies only
// at the next start.
namespace vorn_ui::settings {

// Reduced motion, the appearance overrides and the theme again, animated (the shared settings or the
// desktop's appearance changed).
void apply_shared_settings();
// The theme's start (the Omarchy folder and its watch included) and then apply_shared_settings after every
// change of the shared settings in force; once per store.
void follow_shared_settings();

}  // namespace vorn_ui::settings
