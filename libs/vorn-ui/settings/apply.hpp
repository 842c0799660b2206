#pragma once
// Puts the shared appearance and motion in force in the widget kit, and keeps them in force while the shared
// settings change (in this app's settings window or in another app of the suite). The language applies only
// at the next start.
namespace vorn_ui::settings {

// The theme's mode from "appearance" (VORN_APPEARANCE wins) and reduced motion from "motion".
void apply_shared_settings();
// Applies them now and after every change of the shared settings in force; once per process.
void follow_shared_settings();

}  // namespace vorn_ui::settings
