/*
 * Binds the keys for the next and previous tab, and works out which tab id that is without
 * switching to it.
 */
#include "vorn-doc/docs/tab_keys.hpp"

#include <algorithm>

#include "vorn-qt/actions.hpp"

namespace vorn_doc::docs {

void bind_tab_keys() {
    namespace qa = vorn_qt::actions;
    qa::declare(kNextTab);
    qa::declare(kPreviousTab);
    qa::keymap().bind("ctrl-tab", kNextTab, "office");
    qa::keymap().bind("ctrl-shift-tab", kPreviousTab, "office");
}

std::optional<std::uint64_t> neighbour_tab(const vorn_office::OfficeState& office, bool forward) {
    const auto& tabs = office.tabs;
    if (tabs.empty()) return std::nullopt;
    const auto active = std::find_if(tabs.begin(), tabs.end(), [&office](const auto& tab) {
        return office.active_tab && tab.id == *office.active_tab;
    });
    // With no active document, forward enters at the first tab and backward at the last.
    if (active == tabs.end()) return forward ? tabs.front().id : tabs.back().id;
    if (tabs.size() == 1) return std::nullopt;
    const auto at = static_cast<std::size_t>(active - tabs.begin());
    // Adding the size first keeps the unsigned value from wrapping: of three tabs, back from 0
    // gives 2.
    const std::size_t to = forward ? (at + 1) % tabs.size() : (at + tabs.size() - 1) % tabs.size();
    return tabs[to].id;
}

}  // namespace vorn_doc::docs
