/*
 * Implements the window entity: it deletes its panes, announces changes through one signal, and
 * forwards the office layer's requests to the window's modules.
 */
#include "vorn-doc/docs/docs.hpp"

#include "vorn-doc/actions/back_navigation.hpp"
#include "vorn-doc/chrome/status_counts.hpp"
#include "vorn-doc/merge/merge_pane.hpp"
#include "vorn-doc/navigate/navigator_pane.hpp"
#include "vorn-doc/props/props_pane.hpp"
#include "vorn-doc/review/review_pane.hpp"
#include "vorn-doc/templates/templates.hpp"

namespace vorn_doc::docs {

Docs::Docs(vorn_office::OfficeState state, QObject* parent)
    : vorn_office::OfficeHost(parent), office_(std::move(state)) {}

Docs::~Docs() {
    // A QPointer is null once its widget is gone, so a pane already deleted by its parent is not
    // deleted twice.
    for (QWidget* pane : {props.data(), review.data(), merge.data(), navigator.data()}) delete pane;
}

// The read generation is brought up to date before the signal, so slots that run on it see the
// current value.
void Docs::notify() {
    // A new dialog, office modal or active tab outdates every dialog read still on its way.
    vorn_office::callbacks::observe_dialogs(seen, dialog_tag(dialog), office_.dialog, office_.active_tab);
    Q_EMIT changed();
}

void Docs::new_document_from_template(int template_index) {
    templates::new_document_from_template(*this, template_index);
}

void Docs::refresh_counts(vorn_office::DocumentTab& tab) { chrome::refresh_word_count(*this, tab.id); }

void Docs::push_back_position() { actions::push_back_position(*this); }

void Docs::drop_output_dialog(std::uint64_t tab_id) {
    // An output dialog belonging to another tab stays open, and no redraw follows.
    if (const auto* output = std::get_if<dialog::Output>(&dialog); output && output->tab == tab_id) {
        dialog = dialog::None{};
        notify();
    }
}

}  // namespace vorn_doc::docs
