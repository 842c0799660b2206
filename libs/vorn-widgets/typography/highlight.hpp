#pragma once
// Styled stretches of text that may overlap (nested emphasis, an error note over a formula, a highlighted
// piece of a hint line), and their cutting into non-overlapping runs for drawing. Ranges are byte ranges
// [start, end) of the UTF-8 text the caller draws.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::typography {

struct LineStyle {
    std::optional<theme::Hsla> color{};  // unset: the text colour
    float thickness = 1;
    bool wavy = false;
    bool operator==(const LineStyle&) const = default;
};

// Every field is optional: an unset one leaves what lies under it.
struct HighlightStyle {
    std::optional<theme::Hsla> color{};
    std::optional<int> font_weight{};  // CSS weights: 400 normal, 700 bold
    std::optional<bool> italic{};
    std::optional<theme::Hsla> background_color{};
    std::optional<LineStyle> underline{};
    std::optional<LineStyle> strikethrough{};
    std::optional<float> fade_out{};  // 0: fully drawn … 1: faded away

    // This style refined by `later`: a later colour is drawn over this one by its alpha (an opaque one
    // replaces it), fade factors combine as (1 + later) × earlier held to 0..1, every other field `later`
    // sets replaces this one's.
    HighlightStyle refined(const HighlightStyle& later) const;
    bool operator==(const HighlightStyle&) const = default;
};

struct Highlight {
    std::size_t start = 0;
    std::size_t end = 0;
    HighlightStyle style;
    bool operator==(const Highlight&) const = default;
};

// `over` drawn on `under` by its alpha.
theme::Hsla blend(theme::Hsla under, theme::Hsla over);

// The highlights (in priority order: later ones refine earlier ones) as runs in text order, none
// overlapping, each carrying the combined style of every highlight that covers it. Text no highlight covers
// gives no run.
std::vector<Highlight> hint_text_runs(std::span<const Highlight> highlights);

}  // namespace vorn_widgets::typography
