// Scene "settings-layout": a settings page with its section list, a section of rows with their controls and
// the appearance chooser.
#include <QVBoxLayout>
#include <QWidget>

#include "vorn-widgets/forms/switch.hpp"
#include "vorn-widgets/gallery/scenes.hpp"
#include "vorn-widgets/settings/appearance.hpp"
#include "vorn-widgets/settings/section.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::gallery {
namespace {

// Fills the page by hand with the same background steps as themed_page(), then nests the content:
// rows go into a section, the section into the layout widget, and that into the page's column. The
// background colour is read here, so the theme mode has to be set before the call.
std::unique_ptr<QWidget> build_settings() {
    using namespace settings::section;
    auto page = std::make_unique<QWidget>();
    QPalette p = page->palette();
    p.setColor(QPalette::Window, theme::Theme::global().palette.bg.qcolor());
    page->setPalette(p);
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page.get());
    col->setContentsMargins(24, 24, 24, 24);

    // This one section is the content for the "general" entry below; the other two entries appear
    // in the list without content of their own here.
    auto* general = new SettingsSection("General", QString("How documents open, save and look."));
    general->row(new SettingsRow("Appearance", QString("Light, dark or as the system is set"),
                                 new settings::appearance::ThemeSelector(
                                     "settings-appearance", settings::appearance::ThemeChoice::System, {})));
    general->row(new SettingsRow("Autosave", QString("Saves open documents every few minutes"),
                                 new forms::Switch("autosave", true)));
    // The description is optional: nullopt gives a row with a title and control only, while the
    // "Version" row below has a description and no control.
    general->row(new SettingsRow("Reopen last documents", std::nullopt, new forms::Switch("reopen", false)));
    general->row(new SettingsRow("Version", QString("VornDoc 1.0")));

    // The selected id, "general", has to match the id of one of the listed entries.
    col->addWidget(new SettingsLayout("settings",
                                      {{"general", "General", primitives::IconName::Monitor},
                                       {"documents", "Documents", primitives::IconName::Copy},
                                       {"storage", "Storage", primitives::IconName::Square}},
                                      QString("general"), {}, general));
    page->resize(720, 380);
    return page;
}

// No settle time is given, so it stays at zero and shoot() moves the clock only if its caller
// passes a time. Nothing in this builder waits on a timer.
const bool settings_registered = register_scene({"settings-layout", build_settings});

}  // namespace
}  // namespace vorn_widgets::gallery
