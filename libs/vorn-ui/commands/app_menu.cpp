/*
 * Assembles the menu list as plain data: the app menu first, the File menu second, then the
 * caller's own menus in their given order. Entries carry an action name instead of a callback, so
 * choosing one has to go through the action dispatcher. Labels and blocked flags are computed
 * during the call, so a change of language or document shows only in a newly built list.
 */
#include "vorn-ui/commands/app_menu.hpp"

#include <string>

#include "vorn-ui/settings/app_switch.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_ui::commands {

namespace {

using vorn_widgets::menus::bar::AppMenuItem;
using vorn_widgets::menus::bar::MenuAction;
using vorn_widgets::menus::bar::MenuSeparator;

std::string text(std::string_view key, vorn_widgets::i18n::Args args = {}) {
    return vorn_widgets::i18n::tr(key, args).toStdString();
}

}  // namespace

std::vector<AppMenu> app_menu(vorn::AppKind kind, std::span<const FileCommand> commands, bool has_document,
                              bool offers_updates, std::vector<AppMenu> own_menus) {
    const std::string name(vorn::display_name(kind));
    AppMenu app{name, {}};
    std::vector<AppMenuItem> switches;
    for (auto& item : settings::app_switch_items(kind))
        switches.emplace_back(MenuAction{item.label, item.action});
    // With no app to switch to, the submenu and its separator are both left out, so the menu
    // starts with settings instead of a stray line.
    if (!switches.empty()) {
        app.items.emplace_back(AppMenu{text("menu.app.switch"), std::move(switches)});
        app.items.emplace_back(MenuSeparator{});
    }
    app.items.emplace_back(MenuAction{text("menu.app.settings"), "office::OpenSettings"});
    if (offers_updates)
        app.items.emplace_back(MenuAction{text("menu.app.updates"), "office::CheckForUpdates"});
    app.items.emplace_back(MenuSeparator{});
    app.items.emplace_back(MenuAction{text("menu.app.quit", {{"app", name}}), "office::Quit"});

    AppMenu file{text("menu.file"), {}};
    // The last field is true when the command is blocked: without a document "file.save" gets true
    // and "file.new" false.
    for (const auto& c : commands)
        file.items.emplace_back(MenuAction{command_label(c).toStdString(), std::string(c.action),
                                           blocked_reason(c.id, has_document).has_value()});

    std::vector<AppMenu> menus{std::move(app), std::move(file)};
    for (auto& m : own_menus) menus.push_back(std::move(m));
    return menus;
}

}  // namespace vorn_ui::commands
