#pragma once
// Inserts that the engine cannot run without a dialog of its own or a module that is not installed: on
// LibreOffice 25.2 a table of contents opens the engine's dialog whatever its arguments, and a formula
// object needs the formula module, so each would only end in an error. (A caption opens a dialog too, but
// is built from its pieces instead.) Their actions are disabled with a reason instead, and a handler that
// is reached anyway shows that reason and opens nothing.
#include <optional>
#include <string_view>

namespace vorn_doc::insert {

// The "doc.why." key of a table command the engine cannot run ("index.insert", "formula.insert"), none when
// it can.
std::optional<std::string_view> engine_gap(std::string_view command);

}  // namespace vorn_doc::insert
