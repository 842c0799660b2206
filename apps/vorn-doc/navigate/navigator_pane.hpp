#pragma once
// The navigator in the window's left side: headings, pages and bookmarks of the active tab.
// The window's render calls `draw_navigator_pane` whenever the pane is shown; the office layer's change of a
// tab's view calls `refresh_navigator_pane`.
#include <QWidget>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::navigate {

// The pane's widget, made on first use and kept in `Docs::navigator`; it draws the current state.
QWidget* draw_navigator_pane(docs::Docs& docs);
// The tab's view changed: the pane follows it.
void refresh_navigator_pane(docs::Docs& docs, vorn_office::DocumentTab& tab);

}  // namespace vorn_doc::navigate
