/*
 * Brings the widget theme in line with the current store's shared settings, once when that store
 * is first followed and again on each shared_changed; while no theme is installed, both steps are
 * skipped.
 */
#include "vorn-ui/settings/apply.hpp"

#include <QPointer>

#include "vorn-ui/settings/mod.hpp"
#include "vorn-ui/theme/theme.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_ui::settings {

void apply_shared_settings() {
    if (!vorn_widgets::theme::Theme::is_installed()) return;
    theme::settings_changed(current_settings().shared);
}

void follow_shared_settings() {
    // A store made again (a second load) is followed anew.
    static QPointer<Store> followed;
    // A second connection to the same store would apply every change twice.
    if (followed == &store()) return;
    followed = &store();
    if (vorn_widgets::theme::Theme::is_installed()) theme::init_theme(current_settings().shared);
    QObject::connect(&store(), &Store::shared_changed, &store(), [] { apply_shared_settings(); });
}

}  // namespace vorn_ui::settings
