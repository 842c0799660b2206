#pragma once
// The new-document dialog "doc-new": the kit's template picker "doc-templates" over the three built-in
// templates, and a footer button that opens a template file instead. Choosing a template closes the dialog
// and opens the new untitled tab; Escape closes it with nothing made. The window's render calls it while
// the `Docs` slot holds the template-picker variant and deletes the widget once the slot changes.
#include <QWidget>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::templates {

QWidget* template_picker(docs::Docs& docs, QWidget* from);

}  // namespace vorn_doc::templates
