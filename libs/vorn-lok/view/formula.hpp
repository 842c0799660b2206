#pragma once
// The usage hint of a spreadsheet formula: the pushed usage text of the function being typed as a
// signature with its active parameter. (The completion rows are `formula_hint_items`, in the engine's order.)
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorn_lok::view {

class LokView;

// A signature to show: the label, the byte range of the active parameter within it, and the description.
struct Signature {
    std::string label;
    std::size_t active_start = 0;
    std::size_t active_end = 0;
    std::optional<std::string> description;
    bool operator==(const Signature&) const = default;
};

// "SUM(►Number 1; Number 2) : Returns the sum." gives the label without the ► markers, the parameter after
// the first marker up to the next ")", "," or ";", and the text after " : " as description. None without a
// marker.
std::optional<Signature> parse_function_usage(std::string_view usage);

// Accepts the selected completion row: the engine completes the function. False when no row is selected
// (an empty list, or an index past its end).
bool accept_completion(LokView& view);
// A click on a row of the completion list.
void on_completion_picked(LokView& view, std::optional<std::size_t> row);
// Up and Down move the selected row round the list while it shows.
void move_completion(LokView& view, bool down);

}  // namespace vorn_lok::view
