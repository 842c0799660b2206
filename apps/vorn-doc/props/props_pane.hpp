#pragma once
// The properties pane in the window's right side: formatting of the selection, following the cursor.
// The window's render calls `draw_props_pane` whenever the pane is shown.
#include <QWidget>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::props {

// The pane's widget, made on first use and kept in `Docs::props`; it draws the current state.
QWidget* draw_props_pane(docs::Docs& docs);
// Commands that change the style lists were queued: the pane reads them again once the view has handled
// its queued input, and redraws now.
void props_wait_for_queued_input(docs::Docs& docs);

}  // namespace vorn_doc::props
