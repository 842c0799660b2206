#pragma once
// The entries of the document's context menu, rebuilt at every render from the menu the engine offered:
// its spelling suggestions with "Ignore All", the cut, copy and paste buttons, then the rows of the menu's
// kind (text, table or frame). An entry is enabled only when the engine's own menu enabled its command.
// Clicks reach the window through a weak handle, so a click after the window went does nothing.
//
//     if (const auto* offered = vorn_office::menu::menu_to_draw(docs))
//         host->set_entries(spelling_menu(docs, offered->menu, offered->click));
#include <optional>
#include <string_view>

#include "vorn-doc/actions/context_pick.hpp"
#include "vorn-doc/docs/docs.hpp"
#include "vorn-lok/values.hpp"
#include "vorn-lok/view/geometry.hpp"
#include "vorn-widgets/menus/model.hpp"

namespace vorn_doc::menu {

// The engine command whose enabled flag in the offered menu enables the pick's entry.
std::string_view pick_engine_command(actions::ContextPick pick);

// The pick's entry: its catalog label, enabled by the engine's flag of its command, running the pick. A pick
// the installed engine cannot carry out is dimmed with the reason as its tooltip.
vorn_widgets::menus::model::Row context_pick_item(docs::Docs& docs,
                                                  const vorn_lok::values::EngineMenu& offered,
                                                  actions::ContextPick pick);

// The whole menu. The office layer refuses every kind but Text, Table and Frame, so another kind here is a
// broken invariant that stops the program. `click`: where the right click that asked for the menu was.
vorn_widgets::menus::model::Menu spelling_menu(docs::Docs& docs, const vorn_lok::values::EngineMenu& offered,
                                               std::optional<vorn_lok::view::ViewPoint> click = std::nullopt);

}  // namespace vorn_doc::menu
