#pragma once
// The engine's context menu as the office layer hands it to the window: the parsed menu and where it opens,
// and the word processor's one slot that keeps the menu until it is drawn or replaced.
#include <cstdint>
#include <optional>

#include "vorn-lok/values.hpp"
#include "vorn-lok/view/geometry.hpp"

namespace vorn_office::menu {

struct AnchoredMenu {
    vorn_lok::values::EngineMenu menu;
    vorn_lok::view::ViewPoint anchor;                // view coordinates
    std::optional<vorn_lok::view::ViewPoint> click;  // the right click that asked for it, if one did
};

struct MenuSlot {
    std::optional<AnchoredMenu> menu;
    std::uint64_t view = 0;  // the id of the tab whose view asked for it
    std::uint64_t generation = 0;
    bool shown = false;
};

}  // namespace vorn_office::menu
