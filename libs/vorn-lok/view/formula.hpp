#pragma once
// The formula hints of a spreadsheet cell, from what the engine pushes while a formula is typed: the
// function candidates as completion rows, and the usage text of the function being typed as a signature
// with its active parameter. Accepting a row asks the engine to complete the function.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vorn-lok/view/helpers.hpp"
#include "vorn-widgets/editor/completion.hpp"
#include "vorn-widgets/editor/signature_help.hpp"

namespace vorn_lok::view {

class LokView;
namespace hints = vorn_widgets::editor::hints;

// One row per candidate: the name as label, the signature and the description as its detail and
// documentation; in the completion menu's order for an empty query (shortest name first, ties in the
// engine's order), which is the order the menu shows them in and the row index `completion_index` means.
std::vector<hints::CompletionRow> completion_rows(std::span<const CalcFunction> candidates);

// "SUM(►Number 1; Number 2) : Returns the sum." gives the label without the ► markers, one parameter (the
// text after the first marker up to the next ")", "," or ";") and the text after " : " as documentation.
// None without a marker.
std::optional<hints::Signature> parse_function_usage(std::string_view usage);

// Accepts the selected completion row: the engine completes the function. False when no row is selected
// (an empty list, or an index past its end).
bool accept_completion(LokView& view);
// A click on a row of the completion list.
void on_completion_picked(LokView& view, std::optional<std::size_t> row);
// Up and Down move the selected row round the list while it shows.
void move_completion(LokView& view, bool down);

}  // namespace vorn_lok::view
