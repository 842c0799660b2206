#pragma once
// The kit's palette: 36 named colour tokens, 8 chart hues, 16 terminal colours and 13 syntax colours, and the
// built-in light and dark palettes. Colours are HSLA, each component a 32-bit float in 0..1.
#include <array>
#include <string_view>

#include <QColor>

namespace vorn_widgets::theme {

struct Hsla {
    float h = 0, s = 0, l = 0, a = 0;
    bool operator==(const Hsla&) const = default;
    // The same colour with its alpha multiplied by clamp(f, 0, 1).
    Hsla alpha(float f) const;
    // The colour for QPainter.
    QColor qcolor() const;
};

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// RGB to HSLA by the standard rule (ties decided red first, then green).
Hsla hsla_of(Rgba c);
// HSLA to RGB, each channel held to 0..1.
Rgba rgba_of(Hsla c);
// "#rrggbb" or "#rrggbbaa".
Hsla hex(std::string_view text);

struct Syntax {
    // `operator_` is the field the lookup names "operator".
    Hsla keyword, string, number, comment, function, type_name, constant, property, tag, attribute, operator_,
        punctuation, variable;

    // The field named `name` ("keyword" … "variable"); another name stops the program.
    Hsla color(std::string_view name) const;
    static Syntax mix(const Syntax& from, const Syntax& to, float t);
    bool operator==(const Syntax&) const = default;
};

struct Palette {
    Hsla bg, surface, sunken, overlay, hover, active, border, border_strong, fg, fg_muted, fg_subtle,
        fg_disabled, accent, accent_hover, on_accent, on_media, focus, link, selection, success, warning,
        danger, info, success_subtle, warning_subtle, danger_subtle, info_subtle, backdrop, media_backdrop,
        shimmer, glass, shadow, tooltip_bg, tooltip_fg, paper, ink;
    std::array<Hsla, 8> chart;
    std::array<Hsla, 16> ansi;
    Syntax syntax;

    static Palette light();
    static Palette dark();
    // The token named `name` (one of the 36, case-sensitive); another name stops the program.
    Hsla color(std::string_view name) const;
    // Every one of the 73 colours mixed by theme::mix at t.
    static Palette mix(const Palette& from, const Palette& to, float t);
    bool operator==(const Palette&) const = default;
};

// The token names in table order.
extern const std::array<std::string_view, 36> token_names;
extern const std::array<std::string_view, 13> syntax_names;

}  // namespace vorn_widgets::theme
