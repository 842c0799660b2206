#pragma once
// The entries of the app menu's "Open Vorn App" submenu: every other app of the suite that is installed.
#include <string>
#include <vector>

#include "vorn-base/app_kind.hpp"

namespace vorn_ui::settings {

// An action entry of a menu: the app's display name (never translated) and the action it dispatches.
struct AppSwitchItem {
    std::string label;
    std::string action;
    bool operator==(const AppSwitchItem&) const = default;
};

// The open action of an app kind: "apps::OpenVornDoc" … "apps::OpenVornAgent".
std::string open_app_action(vorn::AppKind kind);

// The other installed apps in kind order, asking the file system afresh on every call.
std::vector<AppSwitchItem> app_switch_items(vorn::AppKind running);

}  // namespace vorn_ui::settings
