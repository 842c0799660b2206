#pragma once
// The application menus every app of the suite starts with: the app menu (switch to another installed app,
// settings, the release check, quit) and the File menu of the app's file commands; the app's own menus
// follow.
#include <span>
#include <vector>

#include "vorn-base/app_kind.hpp"
#include "vorn-ui/commands/file_commands.hpp"
#include "vorn-widgets/menus/bar.hpp"

namespace vorn_ui::commands {

using vorn_widgets::menus::bar::AppMenu;

// Labels are looked up once, here. `offers_updates`: the app-wide release-check handle lives.
std::vector<AppMenu> app_menu(vorn::AppKind kind, std::span<const FileCommand> commands, bool has_document,
                              bool offers_updates, std::vector<AppMenu> own_menus);

}  // namespace vorn_ui::commands
