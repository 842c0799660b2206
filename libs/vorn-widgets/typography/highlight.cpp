/*
 * Combines styles and flattens overlapping highlights into separate runs. The ends of the
 * highlights cut the text into intervals, and for each interval the styles covering it are folded
 * together with refined, which in turn uses blend for colours. The order of the input decides
 * which style wins.
 */
#include "vorn-widgets/typography/highlight.hpp"

#include <algorithm>

namespace vorn_widgets::typography {

theme::Hsla blend(theme::Hsla under, theme::Hsla over) {
    if (over.a >= 1) return over;
    if (over.a <= 0) return under;
    const theme::Rgba u = theme::rgba_of(under);
    const theme::Rgba o = theme::rgba_of(over);
    // Source-over on colours not multiplied by alpha, hence the division by the resulting alpha in
    // mix. Blue at 0.5 over opaque red gives a = 1 and r = (0 × 0.5 + 1 × 0.5) / 1 = 0.5.
    const float a = o.a + u.a * (1 - o.a);
    if (a <= 0) return over;
    auto mix = [&](float top, float bottom) { return (top * o.a + bottom * u.a * (1 - o.a)) / a; };
    return theme::hsla_of({mix(o.r, u.r), mix(o.g, u.g), mix(o.b, u.b), a});
}

HighlightStyle HighlightStyle::refined(const HighlightStyle& later) const {
    HighlightStyle out = *this;
    if (later.color) out.color = color ? blend(*color, *later.color) : *later.color;
    if (later.font_weight) out.font_weight = later.font_weight;
    if (later.italic) out.italic = later.italic;
    if (later.background_color) out.background_color = later.background_color;
    if (later.underline) out.underline = later.underline;
    if (later.strikethrough) out.strikethrough = later.strikethrough;
    if (later.fade_out)
        out.fade_out = fade_out ? std::clamp((1 + *later.fade_out) * *fade_out, 0.0f, 1.0f) : *later.fade_out;
    return out;
}

std::vector<Highlight> hint_text_runs(std::span<const Highlight> highlights) {
    std::vector<std::size_t> bounds;
    bounds.reserve(highlights.size() * 2);
    for (const Highlight& h : highlights) {
        bounds.push_back(h.start);
        bounds.push_back(h.end);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    std::vector<Highlight> runs;
    for (std::size_t i = 1; i < bounds.size(); ++i) {
        // No highlight starts or ends between two neighbouring bounds, so each one covers [a, b)
        // wholly or not at all. Bold 0–5 with italic 2–3 gives the bounds 0, 2, 3, 5 and three
        // runs. Neighbouring runs of equal style are not joined.
        const std::size_t a = bounds[i - 1], b = bounds[i];
        std::optional<HighlightStyle> style;
        for (const Highlight& h : highlights) {
            if (h.start > a || h.end < b) continue;
            style = style ? style->refined(h.style) : h.style;
        }
        if (style) runs.push_back({a, b, *style});
    }
    return runs;
}

}  // namespace vorn_widgets::typography
