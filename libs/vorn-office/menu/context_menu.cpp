/*
 * Carries a menu from the view's pending text to the window's single slot. take_context_menu
 * empties the view, parses the text and picks the anchor; menu_view_changed filters the result by
 * kind, fills the slot and announces the change. menu_to_draw then lends a pointer into that slot,
 * which the next accepted menu overwrites.
 */
#include "vorn-office/menu/context_menu.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "vorn-office/lib/toasts.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::menu {

namespace log = vorn_platform::logging;
using vorn_lok::values::MenuKind;

vorn::Result<std::optional<AnchoredMenu>> take_context_menu(vorn_lok::view::LokView& view) {
    std::optional<std::string> text = std::exchange(view.pending_menu, std::nullopt);
    // The click point waits for its menu: the engine's answer to a right click comes a state record or two
    // after the press.
    if (!text) return std::nullopt;
    // Taken before the parse, so a menu that cannot be read uses up its click as well and a later
    // menu does not open at an old point.
    std::optional<vorn_lok::view::ViewPoint> click = std::exchange(view.context_menu_point, std::nullopt);
    auto parsed = vorn_lok::values::read_context_menu(*text);
    if (!parsed) return vorn::fail(parsed.error());
    vorn_lok::view::ViewPoint anchor;
    if (click) {
        anchor = *click;
    } else if (auto caret = view.menu_anchor()) {
        // A caret at y 96 with height 20 puts the menu at y 116, so it does not cover the line
        // being edited.
        anchor = {caret->x, caret->y + caret->height};
    } else {
        log::warn("vorn_office::menu", "office: a menu with no click and no caret");
        return std::nullopt;
    }
    log::info("vorn_office::menu", "office: a {} menu", vorn_lok::values::menu_kind_name(parsed->kind));
    return AnchoredMenu{std::move(*parsed), anchor, click};
}

void menu_view_changed(OfficeHost& host, std::uint64_t tab_id) {
    DocumentTab* tab = find_tab(host.office(), tab_id);
    if (!tab || !tab->view) return;
    auto taken = take_context_menu(*tab->view);
    if (!taken) return show_engine_error_toast(host, taken.error().message);
    if (!*taken) return;
    const MenuKind kind = (*taken)->menu.kind;
    if (kind != MenuKind::Text && kind != MenuKind::Table && kind != MenuKind::Frame) {
        return show_engine_error_toast(
            host, fmt::format("a {} menu in a text document", vorn_lok::values::menu_kind_name(kind)));
    }
    const auto& suggestions = (*taken)->menu.suggestions;
    log::info("vorn_doc::menu", "doc: {} suggestions", suggestions ? suggestions->size() : 0);
    MenuSlot& slot = host.office().context_menu;
    // Counts up while the slot is filled and starts at 1 from an empty slot: two menus in a row
    // get 1 and 2.
    slot.generation = slot.menu ? slot.generation + 1 : 1;
    slot.menu = std::move(**taken);
    slot.view = tab_id;
    slot.shown = false;
    host.office_changed();
}

const AnchoredMenu* menu_to_draw(OfficeHost& host) {
    OfficeState& state = host.office();
    MenuSlot& slot = state.context_menu;
    if (!slot.menu || state.active_tab != slot.view || !active_tab(state)) return nullptr;
    slot.shown = true;
    return &*slot.menu;
}

}  // namespace vorn_office::menu
