/*
 * Builds the list for switching to another app: each installed kind except the running one becomes
 * an item pairing its display name with the name of the action that opens it. Items keep the order
 * of `kAllAppKinds`, and the list is empty when no other app is installed.
 */
#include "vorn-ui/settings/app_switch.hpp"

#include "vorn-platform/apps.hpp"

namespace vorn_ui::settings {

std::string open_app_action(vorn::AppKind kind) {
    switch (kind) {
        case vorn::AppKind::Doc:
            return "apps::OpenVornDoc";
        case vorn::AppKind::Table:
            return "apps::OpenVornTable";
        case vorn::AppKind::Show:
            return "apps::OpenVornShow";
        case vorn::AppKind::Pdf:
            return "apps::OpenVornPdf";
        case vorn::AppKind::Mail:
            return "apps::OpenVornMail";
        case vorn::AppKind::Tree:
            return "apps::OpenVornTree";
        case vorn::AppKind::Mark:
            return "apps::OpenVornMark";
        // Leaves the switch for the shared return below, so every path through the function yields
        // a name.
        case vorn::AppKind::Agent:
            break;
    }
    return "apps::OpenVornAgent";
}

std::vector<AppSwitchItem> app_switch_items(vorn::AppKind running) {
    std::vector<AppSwitchItem> items;
    for (vorn::AppKind kind : vorn::kAllAppKinds) {
        // The running kind is tested first, so its installation is never looked up.
        if (kind == running || !vorn_platform::apps::app_installed(kind)) continue;
        items.push_back({std::string(vorn::display_name(kind)), open_app_action(kind)});
    }
    return items;
}

}  // namespace vorn_ui::settings
