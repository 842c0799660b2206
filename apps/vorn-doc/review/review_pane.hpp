#pragma once
// The review pane in the window's right side: the active tab's comments and tracked changes.
// The window's render calls `draw_review_pane` whenever the pane is shown; the office layer's change of a
// tab's view calls `refresh_review_pane`.
#include <QWidget>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::review {

// The pane's widget, made on first use and kept in `Docs::review`; it draws the current state.
QWidget* draw_review_pane(docs::Docs& docs);
// The tab's view changed: the pane follows it.
void refresh_review_pane(docs::Docs& docs, vorn_office::DocumentTab& tab);

}  // namespace vorn_doc::review
