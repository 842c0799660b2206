#pragma once
// The editable state behind every text field: content, selection, composition, history and options, with
// the one replace path every edit takes (line breaks, character filter, maximum length, owner transform),
// undo grouping of typing, programmatic setting, mouse selection by offset and the caret blink phase.
// Offsets are UTF-8 byte offsets on character boundaries. Plain C++: the widget (`TextInput`) maps points to
// offsets, runs the blink timer and turns the hooks into repaints and signals.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/forms/text/segments.hpp"

namespace vorn_widgets::forms::text {

// What an input tells its owners, one byte.
enum class TextInputEvent : std::uint8_t { Changed = 0, Submitted = 1, Focused = 2, Blurred = 3 };

struct EditSnapshot {
    std::string text;
    Range selection;
};

struct Rows {
    unsigned min_rows = 1;
    unsigned max_rows = 1;
};

// The owner's hook on every edit: (text, range, inserted text) to the new text and the caret offset in it.
struct Transformed {
    std::string text;
    std::size_t caret = 0;
};
using Transform = std::function<Transformed(std::string_view text, Range range, std::string_view inserted)>;
using CharFilter = std::function<bool(char32_t)>;

// A UTF-16 range as the platform's text input counts (code units from the start of the content).
struct Range16 {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const Range16&) const = default;
};

class TextModel {
  public:
    // What the model asks of its view. Each may be empty.
    struct Hooks {
        std::function<void()> notify;                    // re-render
        std::function<void(TextInputEvent)> emit;        // queue an event for the owners
        std::function<void(std::uint64_t)> blink_reset;  // the blink restarted for this epoch
    };

    // Options (the owner sets them; the view reads them at every paint).
    std::optional<Rows> multi_line;
    std::optional<std::size_t> max_length;
    CharFilter char_filter;
    Transform transform;
    bool masked = false;
    bool disabled = false;

    Hooks hooks;
    // Names the view in debug log lines.
    std::string identity = "text input";

    // The committed text: the composition's base while one is open, so owners never see uncommitted text.
    const std::string& text() const { return composition_base_ ? composition_base_->text : content_; }
    // One bullet (U+2022) per grapheme cluster when masked, else the content.
    std::string display_text() const;
    const std::string& content() const { return content_; }
    Range selection() const { return selection_; }
    bool reversed() const { return reversed_; }
    std::size_t head() const { return reversed_ ? selection_.start : selection_.end; }
    std::optional<Range> marked_range() const { return marked_range_; }
    bool composing() const { return marked_range_.has_value(); }
    std::size_t undo_depth() const { return undo_stack_.size(); }
    std::size_t redo_depth() const { return redo_stack_.size(); }
    bool cursor_visible() const { return cursor_visible_; }
    std::uint64_t blink_epoch() const { return blink_epoch_; }
    bool selecting() const { return selecting_; }

    // Content offset <-> displayed offset (3 bytes per bullet when masked; identity otherwise).
    std::size_t to_display(std::size_t o) const;
    std::size_t from_display(std::size_t d) const;

    // The single edit primitive. `coalesce` marks typing and input-method commits, grouped into one undo step
    // while no two edits are 900 ms or more apart.
    void replace(Range range, std::string_view text, bool coalesce);
    void undo();
    void redo();
    // Replaces the whole value from program code; always emits Changed; keeps the history.
    void set_text(std::string_view text);
    // Logs and ignores a range that is reversed or off the character boundaries.
    void select_range(std::size_t start, std::size_t end);
    void collapse_to(std::size_t o);
    void extend_to(std::size_t o);
    void select_all();

    // Mouse selection by content offset (the view maps the point).
    void mouse_down(std::size_t o, int click_count, bool shift);
    void drag_to(std::size_t o);
    void end_drag() { selecting_ = false; }
    void secondary_mouse_down(std::size_t o);

    // Shows the caret and restarts its blink.
    void reset_blink();
    // One blink phase of the task started for `epoch`: inverts the caret while that epoch is current.
    bool blink(std::uint64_t epoch);
    void blur();

    // Input-method composition (ranges in UTF-16 units of the content).
    Range16 ime_selection() const;
    std::optional<Range16> ime_marked_range() const;
    std::string ime_text_in(Range16 r16, Range16* adjusted) const;
    void commit_text(std::optional<Range16> r16, std::string_view text);
    void compose_text(std::optional<Range16> r16, std::string_view text, std::optional<Range16> inner);
    void commit_composition();
    // A clipboard item the platform's input path hands over (a paste): its text, when it has any, replaces
    // the selection as an edit of its own.
    void insert_item(const std::optional<std::string>& item_text);
    Range to_utf8(Range16 r) const;
    Range16 to_utf16(Range r) const;

    static constexpr std::chrono::milliseconds typing_group{900};
    static constexpr std::chrono::milliseconds blink_phase{530};

  private:
    std::string normalise_line_breaks(std::string_view text) const;
    std::string filtered(std::string_view text) const;
    void restore(const EditSnapshot& s);
    void step(std::vector<EditSnapshot>& from, std::vector<EditSnapshot>& to);
    void notify() const;
    void emit(TextInputEvent e) const;

    std::string content_;
    Range selection_;
    bool reversed_ = false;
    std::optional<Range> marked_range_;
    std::optional<EditSnapshot> composition_base_;
    std::vector<EditSnapshot> undo_stack_;
    std::vector<EditSnapshot> redo_stack_;
    std::optional<std::chrono::nanoseconds> last_typing_at_;
    bool selecting_ = false;
    bool cursor_visible_ = true;
    std::uint64_t blink_epoch_ = 0;
};

// The number predicate: digits, ",", "-", "." and U+2212 MINUS SIGN.
bool numeric_char(char32_t c);

}  // namespace vorn_widgets::forms::text
