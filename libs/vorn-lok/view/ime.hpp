#pragma once
// The input method's side of the document view: a Qt input-method event becomes the view's text entry
// (composition updates, commits, a composition cleared to empty), and the composition that focus leaves
// behind is committed as it stands. Ranges are UTF-16 offsets, as Qt gives them.
#include <QInputMethodEvent>

namespace vorn_lok::view {

class LokView;

// The event's commit (typed or composed text) goes in first, then its preedit opens or updates the
// composition with the caret where the event's cursor attribute puts it.
void apply_input_method(LokView& view, const QInputMethodEvent& event);

// Ends the composition unchanged: its text is committed.
void unmark_text(LokView& view);

}  // namespace vorn_lok::view
