#pragma once
// The navigator in the window's left side: headings, pages and bookmarks of the active tab.
// The window's render calls `draw_navigator_pane` whenever the pane is shown.
#include <QWidget>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::navigate {

// The pane's widget, made on first use and kept in `Docs::navigator`; it draws the current state.
QWidget* draw_navigator_pane(docs::Docs& docs);

}  // namespace vorn_doc::navigate
