/*
 * Every edit runs through replace: it cleans the inserted text, cuts it to the maximum length,
 * lets the owner's transform rewrite it, then updates content, caret, history and blink. Undo and
 * redo move whole snapshots between two stacks, and set_text swaps the value without adding a
 * step. While a composition is open, its base snapshot holds the committed state and content_ the
 * uncommitted one; replace, restore and set_text each close it. Mouse calls only move the
 * selection and expect offsets on character boundaries, because a later replace stops the program
 * on a bad range.
 */
#include "vorn-widgets/forms/text/edit.hpp"

#include <fmt/format.h>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"

namespace vorn_widgets::forms::text {

namespace {

constexpr std::string_view target = "vorn_widgets::forms::text";
constexpr std::string_view bullet = "\u2022";

// The first `n` characters of `text`.
std::string_view first_chars(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    // Steps over whole characters, so the cut never splits a UTF-8 sequence: n = 2 on three
    // four-byte emoji gives the first 8 bytes. A text shorter than n comes back whole.
    for (; at < text.size() && n > 0; --n) at += char_length(text, at);
    return text.substr(0, at);
}

}  // namespace

bool numeric_char(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U',' || c == U'-' || c == U'.' || c == U'\u2212';
}

std::string TextModel::display_text() const {
    if (!masked) return content_;
    std::string out;
    const std::size_t n = grapheme_count(content_, content_.size());
    out.reserve(n * bullet.size());
    for (std::size_t i = 0; i < n; ++i) out += bullet;
    return out;
}

std::size_t TextModel::to_display(std::size_t o) const {
    if (!masked) return o;
    while (o > 0 && !is_char_boundary(content_, o)) --o;
    return bullet.size() * grapheme_count(content_, o);
}

std::size_t TextModel::from_display(std::size_t d) const {
    if (!masked) return std::min(d, content_.size());
    // The division rounds down to a whole bullet, so displayed offset 4 means cluster 1, not a
    // place inside a bullet.
    return grapheme_start(content_, d / bullet.size());
}

void TextModel::notify() const {
    if (hooks.notify) hooks.notify();
}

void TextModel::emit(TextInputEvent e) const {
    if (hooks.emit) hooks.emit(e);
}

// A single-line field never holds a line break it could not show: "\n" and "\r" each become a space.
std::string TextModel::normalise_line_breaks(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (multi_line) {
            // Only the "\r" of a "\r\n" pair is dropped; a lone "\r" stays. The single-line branch
            // has no such pairing, so "\r\n" becomes two spaces there.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            out += c;
        } else {
            out += (c == '\n' || c == '\r') ? ' ' : c;
        }
    }
    return out;
}

std::string TextModel::filtered(std::string_view text) const {
    if (!char_filter) return std::string(text);
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t len = char_length(text, at);
        if (char_filter(char_at(text, at))) out.append(text.substr(at, len));
        at += len;
    }
    return out;
}

void TextModel::replace(Range range, std::string_view text, bool coalesce) {
    if (disabled) return;
    if (range.start > range.end || range.end > content_.size() || !is_char_boundary(content_, range.start) ||
        !is_char_boundary(content_, range.end))
        vorn::contract_stop(fmt::format("text input: replace {}..{} off the characters of {} bytes",
                                        range.start, range.end, content_.size()));
    std::string inserted = filtered(normalise_line_breaks(text));
    if (max_length) {
        // Counts the characters that survive outside the range. Replacing 1..3 of "abcde" with
        // "123" at a maximum of 5 keeps 3, so only "12" goes in.
        const std::size_t kept =
            char_count(content_) - char_count(std::string_view(content_).substr(range.start, range.size()));
        inserted =
            kept >= *max_length ? std::string() : std::string(first_chars(inserted, *max_length - kept));
    }
    // Returns before the composition, caret or blink is touched. A non-empty range goes on, so
    // text that was filtered away still deletes the selection.
    if (inserted.empty() && range.empty()) return;

    const auto now = vorn_qt::clock().now();
    const bool had_base = composition_base_.has_value();
    // The gap runs from the latest typing edit, not from the start of the group, and the limit is
    // exclusive: 899 ms joins, 900 ms does not.
    const bool joins = coalesce && last_typing_at_ && now - *last_typing_at_ < typing_group;
    // Typing that joins the open undo step needs no snapshot: without a transform the content changes exactly
    // when the inserted text differs from the replaced one.
    const bool snapshot = had_base || transform || !joins;
    EditSnapshot before;
    bool changed = false;
    if (had_base) {
        before = std::move(*composition_base_);
        composition_base_.reset();
    } else if (snapshot) {
        before = {content_, selection_};
    }
    std::size_t caret;
    if (transform) {
        // During a composition the transform sees the committed text and the selection held before
        // it, since content_ already contains uncommitted characters. `before` must stay intact
        // until this call is done.
        auto out = transform(had_base ? std::string_view(before.text) : std::string_view(content_),
                             had_base ? before.selection : range, inserted);
        content_ = std::move(out.text);
        // The transform's caret is not trusted: it is clamped to the new text, then moved back to
        // the nearest character boundary.
        caret = std::min(out.caret, content_.size());
        while (!is_char_boundary(content_, caret)) --caret;
    } else {
        // Must run before the next line overwrites the replaced characters.
        changed = std::string_view(content_).substr(range.start, range.size()) != inserted;
        content_.replace(range.start, range.size(), inserted);
        caret = range.start + inserted.size();
    }
    // After a composition this compares with the text from before it, so a commit that ends where
    // it began makes no step and no event.
    if (snapshot) changed = content_ != before.text;
    selection_ = {caret, caret};
    reversed_ = false;
    marked_range_.reset();

    if (changed) {
        // A joined edit leaves the older snapshot on top, so one undo takes back the whole run of
        // typing.
        if (!joins) undo_stack_.push_back(std::move(before));
        last_typing_at_ = coalesce ? std::optional(now) : std::nullopt;
        redo_stack_.clear();
        emit(TextInputEvent::Changed);
    }
    reset_blink();
}

void TextModel::restore(const EditSnapshot& s) {
    content_ = s.text;
    selection_ = s.selection;
    reversed_ = false;
    marked_range_.reset();
    composition_base_.reset();
    emit(TextInputEvent::Changed);
    reset_blink();
}

// Undo and redo: the newest entry of `from` becomes the state, the state goes on `to`.
void TextModel::step(std::vector<EditSnapshot>& from, std::vector<EditSnapshot>& to) {
    if (disabled || from.empty()) return;
    // An open composition is dropped by the step, so the opposite stack gets its committed base
    // instead of the half-composed content.
    EditSnapshot current = composition_base_ ? *composition_base_ : EditSnapshot{content_, selection_};
    EditSnapshot entry = std::move(from.back());
    from.pop_back();
    to.push_back(std::move(current));
    // The next typed character has to open its own step, not join the one just moved off the
    // stack.
    last_typing_at_.reset();
    restore(entry);
}

void TextModel::undo() { step(undo_stack_, redo_stack_); }

void TextModel::redo() { step(redo_stack_, undo_stack_); }

void TextModel::set_text(std::string_view text) {
    std::string value = filtered(multi_line ? std::string(text) : normalise_line_breaks(text));
    if (max_length) value = std::string(first_chars(value, *max_length));
    if (transform) {
        const std::string& committed = this->text();
        // The transform gets the whole committed text as the replaced range; its caret is ignored,
        // as the caret goes to the end.
        value = transform(committed, {0, committed.size()}, value).text;
    }
    content_ = std::move(value);
    selection_ = {content_.size(), content_.size()};
    reversed_ = false;
    marked_range_.reset();
    composition_base_.reset();
    emit(TextInputEvent::Changed);
    notify();
}

void TextModel::select_range(std::size_t start, std::size_t end) {
    if (start > end || end > content_.size() || !is_char_boundary(content_, start) ||
        !is_char_boundary(content_, end)) {
        vorn_platform::logging::error(target, "text input: no selection {}..{} in {} bytes", start, end,
                                      content_.size());
        return;
    }
    selection_ = {start, end};
    reversed_ = false;
    reset_blink();
}

void TextModel::collapse_to(std::size_t o) {
    selection_ = {o, o};
    reversed_ = false;
}

// Moves the head and keeps the other end fixed. With 1..8 selected forwards, moving to 0 gives
// 1..0, which is swapped to 0..1 and marked reversed, so the anchor stays at 1.
void TextModel::extend_to(std::size_t o) {
    if (reversed_)
        selection_.start = o;
    else
        selection_.end = o;
    if (selection_.end < selection_.start) {
        std::swap(selection_.start, selection_.end);
        reversed_ = !reversed_;
    }
}

void TextModel::select_all() {
    selection_ = {0, content_.size()};
    reversed_ = false;
    notify();
}

void TextModel::mouse_down(std::size_t o, int click_count, bool shift) {
    if (disabled) return;
    if (click_count == 2) {
        selection_ = word_at(content_, o);
        reversed_ = false;
        notify();
    } else if (click_count >= 3) {
        selection_ = {line_start(content_, o), line_end(content_, o)};
        reversed_ = false;
        notify();
    } else {
        if (shift) {
            extend_to(o);
        } else {
            selecting_ = true;
            collapse_to(o);
        }
        reset_blink();
    }
}

void TextModel::drag_to(std::size_t o) {
    if (!selecting_) return;
    extend_to(o);
    reset_blink();
}

void TextModel::secondary_mouse_down(std::size_t o) {
    if (disabled) return;
    // Both ends count as inside, so a secondary click on the edge of a selection keeps it.
    if (selection_.empty() || o < selection_.start || o > selection_.end) {
        collapse_to(o);
        reset_blink();
    }
}

void TextModel::reset_blink() {
    cursor_visible_ = true;
    // A new epoch makes blink calls for the earlier one return false without touching the caret.
    ++blink_epoch_;
    if (hooks.blink_reset) hooks.blink_reset(blink_epoch_);
    notify();
}

bool TextModel::blink(std::uint64_t epoch) {
    if (epoch != blink_epoch_) return false;
    cursor_visible_ = !cursor_visible_;
    notify();
    return true;
}

void TextModel::blur() { selecting_ = false; }

}  // namespace vorn_widgets::forms::text
