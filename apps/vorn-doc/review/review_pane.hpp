#pragma once
// The review pane in the window's right side: the active tab's comments and tracked changes.
// The window's render calls `draw_review_pane` whenever the pane is shown.
#include <QWidget>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::review {

// The pane's widget, made on first use and kept in `Docs::review`; it draws the current state.
QWidget* draw_review_pane(docs::Docs& docs);

}  // namespace vorn_doc::review
