/*
 * Decides which palette and which mode the shared Theme shows. init_theme sets everything up and
 * settings_changed repeats the parts that depend on settings; both store the effective settings
 * and end in apply_theme, which combines them with the Omarchy state, if there is one. Settings,
 * Omarchy state and the applied preference live for the whole process and have no locking here.
 */
#include "vorn-ui/theme/theme.hpp"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "vorn-platform/accessibility.hpp"
#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-ui/theme/watch.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_ui::theme {

namespace {

constexpr std::string_view kTarget = "vorn_ui::theme";
using vorn_widgets::theme::PaletteSlot;
using vorn_widgets::theme::Theme;
using vorn_widgets::theme::ThemeMode;

// Written by apply_theme alone, so it reports what was last applied, not what was last stored in
// the settings.
AppearancePreference preference = AppearancePreference::FollowDesktop;

// Qt 6.4 has no colour-scheme query: the desktop's choice shows in the platform palette it hands Qt.
bool desktop_is_dark() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

void set_mode(ThemeMode mode, bool now) {
    Theme& theme = Theme::global();
    if (now)
        theme.set_mode_now(mode);
    else
        theme.set_mode(mode);
}

}  // namespace

// Returns the one instance by reference, created on first use; init_theme and settings_changed
// overwrite it through that reference.
ThemeSettings& theme_settings() {
    static ThemeSettings settings;
    return settings;
}

// Empty means there is no Omarchy theme to apply.
OmarchyState& omarchy_state() {
    static OmarchyState state;
    return state;
}

AppearancePreference appearance_preference() { return preference; }

ThemeSettings theme_env(const SharedSettings& settings) {
    ThemeSettings out{settings.omarchy_sync, settings.appearance};
    // The variable is read on each call, so it also overrides settings saved later. An unknown
    // word is logged and the saved appearance stays.
    if (auto forced = vorn_platform::env::env_string("VORN_APPEARANCE")) {
        if (*forced == "system")
            out.appearance = Appearance::System;
        else if (*forced == "light")
            out.appearance = Appearance::Light;
        else if (*forced == "dark")
            out.appearance = Appearance::Dark;
        else
            vorn_platform::logging::warn(
                kTarget, "theme: VORN_APPEARANCE={} is not system, light or dark, ignored", *forced);
    }
    if (auto sync = vorn_platform::env::env_flag("VORN_OMARCHY_SYNC")) out.omarchy_sync = *sync;
    return out;
}

void apply_theme(bool now) {
    Theme& theme = Theme::global();
    const ThemeSettings& settings = theme_settings();
    const OmarchyState& omarchy = omarchy_state();
    // An explicit light or dark appearance outranks Omarchy; its palette is used only when the
    // appearance is System and syncing is on.
    if (omarchy && settings.appearance == Appearance::System && settings.omarchy_sync) {
        const ThemeMode mode = omarchy->dark ? ThemeMode::Dark : ThemeMode::Light;
        const ThemeMode other = omarchy->dark ? ThemeMode::Light : ThemeMode::Dark;
        theme.set_palette(mode, PaletteSlot::of_owner(omarchy->palette));
        // The other mode returns to the library palette, so no earlier Omarchy palette stays
        // behind in it. Both slots are filled before the mode is set.
        theme.set_palette(other, PaletteSlot::library());
        preference = omarchy->dark ? AppearancePreference::Dark : AppearancePreference::Light;
        set_mode(mode, now);
        vorn_platform::logging::info(kTarget, "theme: omarchy {} applied, {}",
                                     omarchy->name.value_or("unnamed"), vorn_widgets::theme::mode_text(mode));
        return;
    }
    // Clears any Omarchy palette left in either slot by an earlier call.
    theme.set_palette(ThemeMode::Light, PaletteSlot::library());
    theme.set_palette(ThemeMode::Dark, PaletteSlot::library());
    bool dark = false;
    switch (settings.appearance) {
        case Appearance::System:
            preference = AppearancePreference::FollowDesktop;
            dark = desktop_is_dark();
            break;
        case Appearance::Light:
            preference = AppearancePreference::Light;
            break;
        case Appearance::Dark:
            preference = AppearancePreference::Dark;
            dark = true;
            break;
    }
    set_mode(dark ? ThemeMode::Dark : ThemeMode::Light, now);
}

void apply_reduced_motion(const SharedSettings& settings) {
    const bool reduce = vorn_platform::accessibility::reduce_motion_wanted(settings.motion);
    Theme& theme = Theme::global();
    theme.reduced_motion = reduce;
    // reduced_motion is a plain field, so assigning it tells no one; the signal and the repaint
    // requests below do that.
    Q_EMIT theme.changed();
    for (QWidget* w : QApplication::topLevelWidgets()) w->update();
    vorn_platform::logging::info(kTarget, "theme: reduced motion {}", reduce ? "on" : "off");
}

void init_theme(const SharedSettings& settings) {
    apply_reduced_motion(settings);
    theme_settings() = theme_env(settings);
    // Dropping the old state and watcher first keeps a repeated init from applying a theme left
    // over from before.
    omarchy_state().reset();
    watch::stop_watching();
    if (auto folder = vorn_platform::env::omarchy_dir())
        watch::watch_omarchy_folder(*folder);
    else
        vorn_platform::logging::info(kTarget, "theme: no Omarchy on this machine");
    // Comes last because it reads the settings and state prepared above.
    apply_theme(true);
}

void settings_changed(const SharedSettings& settings) {
    apply_reduced_motion(settings);
    // The Omarchy state and the watcher are left alone, so turning syncing off and on again brings
    // the loaded theme back.
    theme_settings() = theme_env(settings);
    apply_theme(false);
}

}  // namespace vorn_ui::theme
