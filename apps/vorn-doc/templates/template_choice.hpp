#pragma once
// The new-document dialog's choice: the dialog closes, then the chosen template opens as a new tab.
#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::templates {

void apply_template_choice(docs::Docs& docs, int index);

}  // namespace vorn_doc::templates
