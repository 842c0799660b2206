#pragma once
// The key caption a menu row shows for an action: the binding of the action that a key press in the window
// would try first, written as its keystrokes in the key map's text form joined by single spaces
// ("ctrl-k ctrl-s").
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace vorn_widgets::menus::model {

// The caption of the highest-precedence binding of `action` at the focused widget of `window` (the window
// itself when nothing in it is focused): the deepest matching key context wins, then the later binding.
// None when no binding of the action holds there.
std::optional<std::string> binding_caption(const QWidget* window, std::string_view action);

}  // namespace vorn_widgets::menus::model
