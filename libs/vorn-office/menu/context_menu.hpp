#pragma once
// The engine's context menu over a document view. The view keeps the engine's latest menu until someone
// takes it; after each change of the view the window takes it, parses it, decides where it opens and keeps
// it in its slot for the redraw. The word processor takes the menus a text document has (Text, Table,
// Frame) and reports any other kind as an engine error.
#include <cstdint>
#include <optional>

#include "vorn-base/error.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-office/lib/host.hpp"
#include "vorn-office/menu/menu_slot.hpp"

namespace vorn_office::menu {

// Takes the view's pending menu and, with it, the click point (both are cleared; without a menu the click
// point stays for the menu still to come). None: no menu, or no place to open it
// (no click and no caret); an error: the reader refused the text. The anchor is the click point, else the
// caret's bottom-left corner.
vorn::Result<std::optional<AnchoredMenu>> take_context_menu(vorn_lok::view::LokView& view);

// The word processor's step after a change of the tab's view: the menu into the slot, or the error toast.
void menu_view_changed(OfficeHost& host, std::uint64_t tab_id);

// The slot's menu when it is to be drawn: it came from the active tab's view. Marks it shown.
const AnchoredMenu* menu_to_draw(OfficeHost& host);

}  // namespace vorn_office::menu
