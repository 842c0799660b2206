#pragma once
// The mail merge pane in the window's right side: its data, its fields and its run.
// The window's render calls `draw_merge_pane` whenever the pane is shown.
#include <QWidget>

#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/merge/merge.hpp"

namespace vorn_doc::merge {

// The pane's widget, made on first use and kept in `Docs::merge`; it draws the current state.
QWidget* draw_merge_pane(docs::Docs& docs);

// The window's one `Merge`, held by its pane (made here when the pane was not drawn yet).
Merge& merge_of(docs::Docs& docs);

}  // namespace vorn_doc::merge
