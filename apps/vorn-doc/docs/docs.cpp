#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::docs {

Docs::Docs(vorn_office::OfficeState state, QObject* parent)
    : vorn_office::OfficeHost(parent), office_(std::move(state)) {}

SeenKey seen_key(const Docs& docs) {
    SeenKey key;
    key.dialog = dialog_tag(docs.dialog);
    const auto& modal = docs.office().dialog;
    // The office modal's kind: 0 unsaved changes, 1 changed on disk, 2 locked document.
    if (modal.index() != 0) key.modal = modal.index() - 1;
    key.active_tab = docs.office().active_tab;
    return key;
}

void Docs::notify() {
    // A new dialog, office modal or active tab outdates every dialog read still on its way.
    if (auto key = seen_key(*this); key != seen) {
        seen = key;
        ++read_generation;
    }
    Q_EMIT changed();
}

void Docs::new_document_from_template(int template_index) {
    if (on_new_from_template) on_new_from_template(*this, template_index);
}

void Docs::refresh_counts(vorn_office::DocumentTab& tab) {
    if (on_refresh_counts) on_refresh_counts(*this, tab);
}

void Docs::push_back_position() {
    if (on_push_back_position) on_push_back_position(*this);
}

void Docs::refresh_panes(vorn_office::DocumentTab& tab) {
    if (on_refresh_panes) on_refresh_panes(*this, tab);
}

void Docs::drop_output_dialog(std::uint64_t tab_id) {
    if (const auto* output = std::get_if<dialog::Output>(&dialog); output && output->tab == tab_id) {
        dialog = dialog::None{};
        notify();
    }
}

}  // namespace vorn_doc::docs
