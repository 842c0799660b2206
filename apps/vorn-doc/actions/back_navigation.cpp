/*
 * Keeps the places to return to on a stack in Docs::back and the latest move in Docs::jump. A
 * caller records the present place first and then jumps, since recording reads the cursor that the
 * jump will change. Going back pops one entry, makes its tab active and moves by the same jump,
 * without recording the place it leaves.
 */
#include "vorn-doc/actions/back_navigation.hpp"

#include "vorn-office/lib/toasts.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_doc::actions {

namespace log = vorn_platform::logging;

void push_back_position(docs::Docs& docs) {
    vorn_office::DocumentTab* tab = vorn_office::active_tab(docs.office());
    if (!tab || !tab->view || !tab->view->cursor) return;
    const vorn_lok::view::LokView& view = *tab->view;
    docs::Position position = *view.cursor;
    // Until the view has applied the jump's click, or while nothing was edited since, its cursor is stale or
    // still the jump's own target.
    if (docs.jump && docs.jump->tab_id == tab->id &&
        (view.inputs_applied < docs.jump->queued_after || view.last_editing_input == docs.jump->last_edit))
        position = docs.jump->target;
    docs.back.push_back({tab->id, position});
    docs.notify();
}

void jump_to_position(docs::Docs& docs, const docs::Position& position) {
    vorn_office::DocumentTab* tab = vorn_office::active_tab(docs.office());
    if (!tab || !tab->view) return;
    vorn_lok::view::LokView& view = *tab->view;
    const std::uint64_t last_edit = view.last_editing_input;
    view.reveal(position);
    // The queue count is read after the reveal, so it includes the click; the last edit was read
    // before it.
    docs.jump = docs::Jump{tab->id, view.inputs_queued, last_edit, position};
}

void go_back(docs::Docs& docs) {
    if (docs.back.empty()) return;
    docs::BackEntry entry = docs.back.back();
    docs.back.pop_back();
    if (!vorn_office::find_tab(docs.office(), entry.tab_id)) {
        vorn_office::show_office_toast(docs, vorn_office::office_text("doc.nav.gone"),
                                       vorn_office::ToastKind::Warning);
        return;
    }
    log::info("vorn_doc::navigate", "doc: back to tab {}", entry.tab_id);
    // Must come before the jump, which acts on whichever tab is active.
    docs.office().active_tab = entry.tab_id;
    jump_to_position(docs, entry.position);
    docs.notify();
}

}  // namespace vorn_doc::actions
