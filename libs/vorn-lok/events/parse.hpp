#pragma once
// The parsers of LibreOfficeKit's callback payloads: each reads one callback type's payload text into a
// value, nothing (the payload means nothing, or is not of this parser's kind), or a failure that the
// document callback turns into a notice. Only the accessibility update logs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/events/records.hpp"

namespace vorn_lok::events::parse {

inline constexpr std::string_view kTarget = "vorn_lok::events::parse";

// A rectangle text; a failure appends "an unreadable {label}: {payload}" to `notices` and gives nothing.
std::optional<TwipRect> read_payload_rect(std::string_view label, std::string_view payload,
                                          std::vector<std::string>& notices);
// A JSON state object ("dontcare" gives the mixed-state marker) or a name=value text.
std::optional<client::StateChange> read_state_change(std::string_view payload);
std::optional<CommandResult> read_command_result(std::string_view payload);
Read<std::vector<TwipRect>> read_search_hits(std::string_view payload);
std::vector<std::int32_t> read_tab_stops(std::string_view payload);

// Type 36 is the window form, type 46 the dialog form.
enum class WindowForm { Window, Dialog };
std::optional<WindowNotice> read_window_notice(std::string_view payload, WindowForm form);

// Nothing when the payload is the empty object (no table is selected).
Read<std::optional<TableSelection>> read_table_selection(std::string_view payload);
Read<std::vector<ReferenceMark>> read_marks(std::string_view payload);
std::optional<std::string> read_formula_bar_text(std::string_view payload);
Read<std::vector<CalcFunction>> read_functions(std::string_view payload);
Read<std::vector<std::string>> read_missing_fonts(std::string_view payload);
// The tool context of a context change ("com.sun.star.text.TextDocument Graphic" is "Graphic").
std::string read_context(std::string_view payload);
// Whether a context's tools belong to a selected object (an image, frame, embedded object or shape).
bool is_object_context(std::string_view context);
// Types 62-64 and 67-69: updates `edit_text`, `a11y_caret` and `a11y_selection` of the state.
void apply_a11y_payload(int type, std::string_view payload, client::DocState& state);
std::optional<std::string> read_formula_usage(std::string_view payload);
// A filter menu, choice list or entry notice; never `NoPopup`.
std::optional<client::CellPopup> read_cell_popup(std::string_view payload);
// The command values of ".uno:Undo"; InvalidData "a bad undo list: {}" when they are no JSON.
vorn::Result<std::vector<UndoAction>> read_undo_list(std::string_view values);

}  // namespace vorn_lok::events::parse
