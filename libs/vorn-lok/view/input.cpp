/*
 * Sorts queued inputs by their effect and does the text arithmetic of a composition. The two tests
 * differ on purpose: moving the cursor is no edit but does move the document. The text functions
 * take UTF-16 offsets, cut the stored UTF-8 at the matching bytes and hand UTF-16 offsets back.
 */
#include "vorn-lok/view/input.hpp"

#include <algorithm>

#include "vorn-widgets/forms/text/utf16.hpp"

namespace vorn_lok::view {

namespace {

using vorn_widgets::forms::text::utf16_to_utf8;
using vorn_widgets::forms::text::utf8_to_utf16;

// Modifier bits are masked off first, so Shift+Left (1026 | 0x1000) is still navigation.
bool key_edits(const input::Key& key) {
    const std::int32_t code = key.key_code & kKeyCodeMask;
    const bool navigation = code >= kFirstNavigationKey && code <= kLastNavigationKey;
    return !navigation && code != kEscapeKey;
}

bool commands_edit(const input::Commands& commands) {
    // An empty list edits nothing; one command other than select-all makes the whole batch an
    // edit.
    return std::any_of(commands.calls.begin(), commands.calls.end(),
                       [](const client::CommandCall& call) { return call.first != "edit.select_all"; });
}

}  // namespace

bool counts_as_editing(const ViewInput& input) {
    return std::visit(
        [](const auto& in) -> bool {
            using T = std::decay_t<decltype(in)>;
            if constexpr (std::is_same_v<T, input::Key>) return key_edits(in);
            if constexpr (std::is_same_v<T, input::Copy>) return in.cut;
            if constexpr (std::is_same_v<T, input::Commands>) return commands_edit(in);
            return std::is_same_v<T, input::Text> || std::is_same_v<T, input::Paste> ||
                   std::is_same_v<T, input::CompleteFunction> || std::is_same_v<T, input::GraphicDrag>;
        },
        input);
}

bool moves_the_document(const ViewInput& input) {
    if (const auto* copy = std::get_if<input::Copy>(&input)) return copy->cut;
    return !std::holds_alternative<input::ViewArea>(input) && !std::holds_alternative<input::Theme>(input);
}

std::pair<std::string, std::size_t> compose(const std::optional<MarkedText>& marked,
                                            std::optional<Utf16Range> range, std::string_view text) {
    if (!marked || !range) return {std::string(text), 0};
    const std::string& old = marked->text;
    // Replacing 1 to 3 of "abcd" with "X" gives "aXd" and offset 1. An end before the start is
    // raised to it, which turns the replacement into an insertion.
    const std::size_t start = utf16_to_utf8(old, range->start);
    const std::size_t end = std::max(start, utf16_to_utf8(old, range->end));
    std::string composed = old.substr(0, start);
    composed += text;
    composed += old.substr(end);
    return {std::move(composed), utf8_to_utf16(old, start)};
}

std::optional<std::pair<std::string, Utf16Range>> text_for_range(const std::optional<MarkedText>& marked,
                                                                 Utf16Range range) {
    if (!marked) return std::nullopt;
    const std::string& text = marked->text;
    // The length is counted in UTF-16 units, not bytes, to match the range it limits. The clamped
    // range is returned too, so the caller learns which part the text covers.
    const std::size_t length = utf8_to_utf16(text, text.size());
    const Utf16Range clamped{std::min(range.start, length), std::min(range.end, length)};
    const std::size_t from = utf16_to_utf8(text, clamped.start);
    const std::size_t to = std::max(from, utf16_to_utf8(text, clamped.end));
    return std::pair{text.substr(from, to - from), clamped};
}

}  // namespace vorn_lok::view
