// Input-method composition on the model: the marked text shown while an input method builds a character, and
// its commit as typed text. Ranges arrive in UTF-16 units and are converted through utf16.hpp.
#include <fmt/format.h>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/forms/text/edit.hpp"
#include "vorn-widgets/forms/text/utf16.hpp"

namespace vorn_widgets::forms::text {

namespace {

constexpr std::string_view ime_target = "vorn_widgets::forms::text::ime";

std::string range_text(std::optional<Range> r) {
    return r ? fmt::format("Some({}..{})", r->start, r->end) : std::string("None");
}
std::string range_text(std::optional<Range16> r) {
    return r ? fmt::format("Some({}..{})", r->start, r->end) : std::string("None");
}

}  // namespace

Range TextModel::to_utf8(Range16 r) const {
    // A range whose end lies before its start becomes empty at the start, so its size cannot wrap
    // around.
    return {utf16_to_utf8(content_, r.start), utf16_to_utf8(content_, std::max(r.start, r.end))};
}

Range16 TextModel::to_utf16(Range r) const {
    return {utf8_to_utf16(content_, r.start), utf8_to_utf16(content_, r.end)};
}

Range16 TextModel::ime_selection() const { return to_utf16(selection_); }

std::optional<Range16> TextModel::ime_marked_range() const {
    if (!marked_range_) return std::nullopt;
    return to_utf16(*marked_range_);
}

std::string TextModel::ime_text_in(Range16 r16, Range16* adjusted) const {
    const Range r = to_utf8(r16);
    // Converted back from the byte range, so the caller learns which units the returned text
    // really covers.
    if (adjusted) *adjusted = to_utf16(r);
    return content_.substr(r.start, r.size());
}

void TextModel::commit_text(std::optional<Range16> r16, std::string_view text) {
    vorn_platform::logging::debug(ime_target, "text input {}: replace {} marked {} selection {}..{} in {} bytes",
                                  identity, range_text(r16), range_text(marked_range_), selection_.start,
                                  selection_.end, content_.size());
    // An explicit range wins, then the running composition, then the selection; this is how a
    // commit without a range replaces the marked text instead of adding to it.
    const Range range = r16 ? to_utf8(*r16) : marked_range_ ? *marked_range_ : selection_;
    replace(range, text, true);
}

void TextModel::compose_text(std::optional<Range16> r16, std::string_view text,
                             std::optional<Range16> inner) {
    if (disabled) return;
    vorn_platform::logging::debug(ime_target, "text input {}: compose {} selecting {} marked {} selection {}..{}",
                                  identity, range_text(r16), range_text(inner), range_text(marked_range_),
                                  selection_.start, selection_.end);
    if (text.empty()) {
        // A cancelled composition leaves the field as it was before the composition began, selection
        // included.
        if (composition_base_) {
            content_ = std::move(composition_base_->text);
            selection_ = composition_base_->selection;
            composition_base_.reset();
            marked_range_.reset();
        }
        reversed_ = false;
        reset_blink();
        return;
    }
    const Range range = r16 ? to_utf8(*r16) : marked_range_ ? *marked_range_ : selection_;
    // Taken only when a composition begins and before the content changes, so later updates keep
    // the text and selection from before the first one for a cancel to restore.
    if (!marked_range_ && !composition_base_) composition_base_ = EditSnapshot{content_, selection_};
    // Exactly as given: the commit passes the text through the normalisation, filter and limits.
    const std::string_view raw = text;
    content_.replace(range.start, range.size(), raw);
    // The mark covers exactly the new text, and the next update replaces it. Composing "e" at
    // offset 1 marks 1..2; an update to the two-byte "é" replaces that and marks 1..3.
    marked_range_ = Range{range.start, range.start + raw.size()};
    if (inner) {
        const std::string_view composed(raw);
        const auto end_of = [&](std::size_t units) { return range.start + utf16_to_utf8(composed, units); };
        // The inner range counts UTF-16 units from the start of the composed text, not of the
        // content, and may arrive reversed. For "né" placed at 1, inner 1..2 becomes bytes 1..3 of
        // the composition and selects 2..4.
        selection_ = {end_of(std::min(inner->start, inner->end)), end_of(std::max(inner->start, inner->end))};
    } else {
        selection_ = {marked_range_->end, marked_range_->end};
    }
    reversed_ = false;
    reset_blink();
}

void TextModel::insert_item(const std::optional<std::string>& item_text) {
    // No text leaves the content and selection alone, while an empty string still replaces the
    // selection.
    if (item_text) replace(selection_, *item_text, false);
}

void TextModel::commit_composition() {
    if (!marked_range_) return;
    const Range marked = *marked_range_;
    // Copied out first because replace() gets this text while it changes the content it came from.
    // Going through replace() treats the composition as typed text, as commit_text does.
    const std::string composed = content_.substr(marked.start, marked.size());
    replace(marked, composed, true);
}

}  // namespace vorn_widgets::forms::text
