#pragma once
// Inserts that the engine this program is built for cannot run without a dialog of its own: on LibreOffice
// 7.4 a table of contents opens the engine's dialog, and a formula object adds no undo step, so each would
// only end in an error. (A caption opens a dialog too, but is built from its pieces instead.) Their actions
// are disabled with a reason instead, and a handler that is reached anyway shows that reason and opens
// nothing.
#include <optional>
#include <string_view>

namespace vorn_doc::insert {

// Whether the engine is LibreOffice 7.4, whose caption command opens its own dialog.
bool engine_is_7_4();

// The "doc.why." key of a table command the engine cannot run ("index.insert", "formula.insert"), none when
// it can.
std::optional<std::string_view> engine_gap(std::string_view command);

}  // namespace vorn_doc::insert
