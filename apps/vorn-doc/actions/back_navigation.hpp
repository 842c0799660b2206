#pragma once
// Back navigation: the places the user jumped from (a navigator pick, a search's first match), newest last
// in `Docs::back`, and `doc::GoBack`, which returns to the newest one and switches tabs when it lies in
// another. The last jump is kept so that a quick second jump, made before the view applied the first,
// records the first jump's target rather than the stale cursor.
#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::actions {

// Records where the active tab's cursor is, before a jump; nothing without a tab or a reported cursor.
void push_back_position(docs::Docs& docs);
// Moves the active tab's cursor to `position` and remembers the jump.
void jump_to_position(docs::Docs& docs, const docs::Position& position);
// `doc::GoBack`: pops the newest place; a place in a closed tab is dropped with the warning "doc.nav.gone".
void go_back(docs::Docs& docs);

}  // namespace vorn_doc::actions
