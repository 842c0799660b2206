#include "vorn-lok/view/formula.hpp"

#include "vorn-base/contract.hpp"
#include "vorn-lok/view/helpers.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::view {

namespace {

constexpr std::string_view kMarker = "\u25BA";  // the engine's active-parameter marker

}  // namespace

std::optional<Signature> parse_function_usage(std::string_view usage) {
    std::string_view signature = usage;
    std::optional<std::string> description;
    if (std::size_t colon = usage.find(" : "); colon != std::string_view::npos) {
        signature = usage.substr(0, colon);
        description = std::string(usage.substr(colon + 3));
    }
    std::size_t marker = signature.find(kMarker);
    if (marker == std::string_view::npos) return std::nullopt;
    Signature s;
    for (std::size_t at = 0; at < signature.size();) {
        if (signature.substr(at, kMarker.size()) == kMarker) {
            at += kMarker.size();
        } else {
            s.label.push_back(signature[at++]);
        }
    }
    s.active_start = marker;
    std::size_t end = s.label.find_first_of("),;", marker);
    s.active_end = end == std::string::npos ? s.label.size() : end;
    s.description = std::move(description);
    return s;
}

bool accept_completion(LokView& view) {
    std::vector<CompletionItem> rows = formula_hint_items(view.shown.functions);
    if (view.completion_index >= rows.size()) return false;
    const std::string& label = *rows[view.completion_index].label();
    vorn_platform::logging::info("vorn_lok::view::formula", "lok: completes {}", label);
    view.push_input(input::CompleteFunction{label});
    return true;
}

void on_completion_picked(LokView& view, std::optional<std::size_t> row) {
    if (!row) vorn::contract_stop("a picked item is offered");
    view.completion_index = *row;
    accept_completion(view);
    Q_EMIT view.repaint_requested();
}

void move_completion(LokView& view, bool down) {
    std::size_t n = view.shown.functions.size();
    if (n == 0) return;
    view.completion_index = down ? (view.completion_index + 1) % n : (view.completion_index + n - 1) % n;
    Q_EMIT view.repaint_requested();
}

}  // namespace vorn_lok::view
