#pragma once
// What the user does to a document, as the inputs queued on its view: the ten kinds, which of them edit
// the document, and the text-entry arithmetic of the input-method composition (UTF-16 offsets into the
// composition text, as the input method speaks them).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vorn-lok/client/doc.hpp"

namespace vorn_lok::view {

namespace input {

// Engine key code (modifier bits above the low 12 bits) and its character.
struct Key {
    std::uint32_t char_code = 0;
    std::int32_t key_code = 0;
    bool operator==(const Key&) const = default;
};
// Positions in twips; event type 0 down, 1 up, 2 move.
struct Mouse {
    std::int32_t type = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t count = 0;
    std::int32_t buttons = 0;
    std::int32_t modifiers = 0;
    bool operator==(const Mouse&) const = default;
};
// Composed text; `end` closes the composition.
struct Text {
    std::string text;
    bool end = false;
    bool operator==(const Text&) const = default;
};
struct Copy {
    bool cut = false;
    bool operator==(const Copy&) const = default;
};
struct Paste {
    bool operator==(const Paste&) const = default;
};
struct CompleteFunction {
    std::string name;
    bool operator==(const CompleteFunction&) const = default;
};
// The engine colour scheme, such as "COLOR_SCHEME_VORN_LIGHT".
struct Theme {
    std::string_view scheme;
    bool operator==(const Theme&) const = default;
};
// Named commands; a bound handle carries the revision at which the numbers they name were read.
struct Commands {
    std::optional<client::DocHandle> bound;
    std::vector<client::CommandCall> calls;
    bool operator==(const Commands&) const = default;
};
struct GraphicDrag {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    bool operator==(const GraphicDrag&) const = default;
};
struct ViewArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t tile_pixels = 0;
    std::int32_t tile_twips = 0;
    bool operator==(const ViewArea&) const = default;
};

}  // namespace input

using ViewInput =
    std::variant<input::Key, input::Mouse, input::Text, input::Copy, input::Paste, input::CompleteFunction,
                 input::Theme, input::Commands, input::GraphicDrag, input::ViewArea>;

struct QueuedInput {
    ViewInput input;
    std::uint64_t number = 0;
    std::chrono::steady_clock::time_point queued;
};

// An input that moved the document, kept until a recovery point holds its effect, with the text cursor the
// view showed when it was queued.
struct SentInput {
    ViewInput input;
    std::uint64_t number = 0;
    std::optional<client::TwipRect> cursor;
};

// Engine key codes the editing test knows.
inline constexpr std::int32_t kKeyCodeMask = 0x0fff;
inline constexpr std::int32_t kFirstNavigationKey = 1024;  // down, up, left, right, home, end, page up/down
inline constexpr std::int32_t kLastNavigationKey = 1031;
inline constexpr std::int32_t kEscapeKey = 1281;

// Whether running the input may change the document: navigation keys, Escape, pointer input, plain copies,
// the colour scheme, the visible area and select-all alone do not.
bool counts_as_editing(const ViewInput& input);

// Whether the input changes what the document holds or where its cursor stands, so that sending it again to
// a copy of the document as it was before brings the copy to the same state: all but the visible area, the
// colour scheme and plain copies.
bool moves_the_document(const ViewInput& input);

// A range of UTF-16 code units.
struct Utf16Range {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const Utf16Range&) const = default;
};

// The open input-method composition and its selected range.
struct MarkedText {
    std::string text;
    Utf16Range selected;
    bool operator==(const MarkedText&) const = default;
};

// The composition with `range` replaced by `text` when both are given (an end before the start counts as
// the start), else `text` alone; with the UTF-16 offset the new text starts at (0 without a range).
std::pair<std::string, std::size_t> compose(const std::optional<MarkedText>& marked,
                                            std::optional<Utf16Range> range, std::string_view text);

// The composition's text between two UTF-16 offsets, both clamped to its length; an offset inside a
// character moves forward past it. None without a composition; a start past the end gives an empty text.
std::optional<std::pair<std::string, Utf16Range>> text_for_range(const std::optional<MarkedText>& marked,
                                                                 Utf16Range range);

}  // namespace vorn_lok::view
