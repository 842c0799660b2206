/*
 * Empties the dialog slot and notifies first, then makes a new document from the chosen template.
 */
#include "vorn-doc/templates/template_choice.hpp"

#include "vorn-doc/templates/templates.hpp"

namespace vorn_doc::templates {

void apply_template_choice(docs::Docs& docs, int index) {
    docs.dialog = docs::dialog::None{};
    docs.notify();
    new_document_from_template(docs, index);
}

}  // namespace vorn_doc::templates
