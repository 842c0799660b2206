/*
 * Turns the engine's function candidates into sorted completion rows and its usage text into a
 * signature, and handles choosing a row. The selected index counts sorted rows, not the engine's
 * order, so accepting rebuilds the rows from the shown functions before it reads the label. That
 * label then goes back to the engine as an input.
 */
#include "vorn-lok/view/formula.hpp"

#include "vorn-base/contract.hpp"
#include "vorn-lok/view/helpers.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::view {

namespace {

constexpr std::string_view kMarker = "\u25BA";  // the engine's active-parameter marker

// The first dereference opens the optional and the second the shared text, which must not be null;
// the row gets its own copy.
std::optional<std::string> owned_text(const std::optional<SharedText>& text) {
    if (!text) return std::nullopt;
    return **text;
}

}  // namespace

std::vector<hints::CompletionRow> completion_rows(std::span<const CalcFunction> candidates) {
    std::vector<hints::CompletionItem> items;
    items.reserve(candidates.size());
    for (const CompletionItem& f : formula_hint_items(candidates)) {
        // Every item of the engine's list is a function.
        items.push_back({*f.label(), owned_text(f.detail()), owned_text(f.documentation()),
                         hints::CompletionKind::Function});
    }
    return hints::sorted_items(items, "");
}

std::optional<hints::Signature> parse_function_usage(std::string_view usage) {
    std::string_view signature = usage;
    std::optional<std::string> description;
    // Splitting first keeps a marker in the description from counting as a parameter. Only the
    // first " : " splits, so later ones stay in the description.
    if (std::size_t colon = usage.find(" : "); colon != std::string_view::npos) {
        signature = usage.substr(0, colon);
        description = std::string(usage.substr(colon + 3));
    }
    std::size_t marker = signature.find(kMarker);
    if (marker == std::string_view::npos) return std::nullopt;
    hints::Signature s;
    for (std::size_t at = 0; at < signature.size();) {
        if (signature.substr(at, kMarker.size()) == kMarker) {
            at += kMarker.size();
        } else {
            s.label.push_back(signature[at++]);
        }
    }
    // Nothing before the first marker was removed, so its offset also fits the label. "IF(Test;
    // ►Then)" gives marker 9 and end 13, the range of "Then".
    std::size_t end = s.label.find_first_of("),;", marker);
    s.parameters = {{marker, end == std::string::npos ? s.label.size() : end}};
    s.documentation = std::move(description);
    return s;
}

bool accept_completion(LokView& view) {
    std::vector<hints::CompletionRow> rows = completion_rows(view.shown.functions);
    if (view.completion_index >= rows.size()) return false;
    const std::string& label = rows[view.completion_index].item.label;
    vorn_platform::logging::info("vorn_lok::view::formula", "lok: completes {}", label);
    view.push_input(input::CompleteFunction{label});
    return true;
}

void on_completion_picked(LokView& view, std::optional<std::size_t> row) {
    // No row at all stops the program, while an index past the list is only refused by
    // accept_completion.
    if (!row) vorn::contract_stop("a picked item is offered");
    view.completion_index = *row;
    accept_completion(view);
    Q_EMIT view.repaint_requested();
}

void move_completion(LokView& view, bool down) {
    std::size_t n = view.shown.functions.size();
    if (n == 0) return;
    // Adding n before subtracting keeps the unsigned index from going below zero: with 4 rows, up
    // from 0 gives 3 and down from 3 gives 0.
    view.completion_index = down ? (view.completion_index + 1) % n : (view.completion_index + n - 1) % n;
    Q_EMIT view.repaint_requested();
}

}  // namespace vorn_lok::view
