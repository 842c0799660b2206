#include "vorn-ui/settings/apply.hpp"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

#include "vorn-platform/accessibility.hpp"
#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_ui::settings {

namespace {

constexpr std::string_view kTarget = "vorn_ui::settings";

Appearance appearance_in_force(Appearance setting) {
    auto forced = vorn_platform::env::env_string("VORN_APPEARANCE");
    if (!forced) return setting;
    if (*forced == "light") return Appearance::Light;
    if (*forced == "dark") return Appearance::Dark;
    if (*forced == "system") return Appearance::System;
    vorn_platform::logging::warn(kTarget, "theme: VORN_APPEARANCE={} is not system, light or dark", *forced);
    return setting;
}

// The desktop's choice as Qt's platform palette shows it.
bool desktop_is_dark() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

}  // namespace

void apply_shared_settings() {
    using vorn_widgets::theme::Theme;
    using vorn_widgets::theme::ThemeMode;
    if (!Theme::is_installed()) return;
    Theme& theme = Theme::global();
    const SharedSettings& shared = current_settings().shared;
    const bool reduce = vorn_platform::accessibility::reduce_motion_wanted(shared.motion);
    if (theme.reduced_motion != reduce) {
        theme.reduced_motion = reduce;
        vorn_platform::logging::info(kTarget, "theme: reduced motion {}", reduce ? "on" : "off");
        Q_EMIT theme.changed();
    }
    const Appearance a = appearance_in_force(shared.appearance);
    const bool dark = a == Appearance::Dark || (a == Appearance::System && desktop_is_dark());
    const ThemeMode mode = dark ? ThemeMode::Dark : ThemeMode::Light;
    if (theme.mode != mode) theme.set_mode(mode);
}

void follow_shared_settings() {
    // A store made again (a second load) is followed anew.
    static QPointer<Store> followed;
    if (followed == &store()) return;
    followed = &store();
    apply_shared_settings();
    QObject::connect(&store(), &Store::shared_changed, &store(), [] { apply_shared_settings(); });
}

}  // namespace vorn_ui::settings
