/*
 * Turns two tables of hex strings, light and dark, into palettes, and converts between HSLA, RGB
 * and QColor. build() parses each string with hex(), which goes through hsla_of(), and writes the
 * result through a member pointer at the same index. The same pointer arrays serve lookup by name
 * and blending, so names, pointers and table entries are tied together by position alone. Bad hex
 * text and unknown names end in contract_stop() instead of yielding a fallback colour.
 */
#include "vorn-widgets/theme/palette.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "vorn-base/contract.hpp"
#include "vorn-base/hex.hpp"
#include "vorn-widgets/theme/color.hpp"

namespace vorn_widgets::theme {

// The position is the key: entry i here names the member at token_fields[i] and the string at
// tokens[i] of both tables. Inserting or moving a name means the same change in all of them, or
// lookups return another token's colour without any error.
const std::array<std::string_view, 36> token_names = {"bg",
                                                      "surface",
                                                      "sunken",
                                                      "overlay",
                                                      "hover",
                                                      "active",
                                                      "border",
                                                      "border_strong",
                                                      "fg",
                                                      "fg_muted",
                                                      "fg_subtle",
                                                      "fg_disabled",
                                                      "accent",
                                                      "accent_hover",
                                                      "on_accent",
                                                      "on_media",
                                                      "focus",
                                                      "link",
                                                      "selection",
                                                      "success",
                                                      "warning",
                                                      "danger",
                                                      "info",
                                                      "success_subtle",
                                                      "warning_subtle",
                                                      "danger_subtle",
                                                      "info_subtle",
                                                      "backdrop",
                                                      "media_backdrop",
                                                      "shimmer",
                                                      "glass",
                                                      "shadow",
                                                      "tooltip_bg",
                                                      "tooltip_fg",
                                                      "paper",
                                                      "ink"};

// Runs parallel to syntax_fields and to the syntax row of each table. The name "operator" maps to
// the member operator_, as the bare word is reserved in C++.
const std::array<std::string_view, 13> syntax_names = {
    "keyword",  "string", "number",    "comment",  "function",    "type_name", "constant",
    "property", "tag",    "attribute", "operator", "punctuation", "variable"};

namespace {

// The 36 tokens in table order, as members.
constexpr std::array<Hsla Palette::*, 36> token_fields = {&Palette::bg,
                                                          &Palette::surface,
                                                          &Palette::sunken,
                                                          &Palette::overlay,
                                                          &Palette::hover,
                                                          &Palette::active,
                                                          &Palette::border,
                                                          &Palette::border_strong,
                                                          &Palette::fg,
                                                          &Palette::fg_muted,
                                                          &Palette::fg_subtle,
                                                          &Palette::fg_disabled,
                                                          &Palette::accent,
                                                          &Palette::accent_hover,
                                                          &Palette::on_accent,
                                                          &Palette::on_media,
                                                          &Palette::focus,
                                                          &Palette::link,
                                                          &Palette::selection,
                                                          &Palette::success,
                                                          &Palette::warning,
                                                          &Palette::danger,
                                                          &Palette::info,
                                                          &Palette::success_subtle,
                                                          &Palette::warning_subtle,
                                                          &Palette::danger_subtle,
                                                          &Palette::info_subtle,
                                                          &Palette::backdrop,
                                                          &Palette::media_backdrop,
                                                          &Palette::shimmer,
                                                          &Palette::glass,
                                                          &Palette::shadow,
                                                          &Palette::tooltip_bg,
                                                          &Palette::tooltip_fg,
                                                          &Palette::paper,
                                                          &Palette::ink};

// Same order as syntax_names; Syntax::color() and Syntax::mix() both walk this array, so a member
// left out could be neither looked up by name nor blended.
constexpr std::array<Hsla Syntax::*, 13> syntax_fields = {
    &Syntax::keyword,   &Syntax::string,      &Syntax::number,   &Syntax::comment, &Syntax::function,
    &Syntax::type_name, &Syntax::constant,    &Syntax::property, &Syntax::tag,     &Syntax::attribute,
    &Syntax::operator_, &Syntax::punctuation, &Syntax::variable};

// The raw strings of one theme, grouped as in Palette. A std::array accepts fewer initialisers
// than its size and leaves the rest null, so a forgotten entry is not a compile error and would
// reach hex() as a null pointer.
struct Table {
    std::array<const char*, 36> tokens;
    std::array<const char*, 8> chart;
    std::array<const char*, 16> ansi;
    std::array<const char*, 13> syntax;
};

// Tokens stand in the order of token_names, eight to a row. Entries with eight digits carry their
// own alpha: "#3772bb33", the selection at index 18, has alpha 51 / 255 = 0.2.
constexpr Table light_table = {
    {"#fcfaf7", "#ffffff", "#f6f4f1",   "#ffffff",   "#f2f0ed",   "#e9e7e5",   "#e1dfdd",   "#cccac8",
     "#181613", "#605d5a", "#696764",   "#acaaa8",   "#181613",   "#302d2b",   "#fcfaf7",   "#ffffff",
     "#3772bb", "#2863ab", "#3772bb33", "#267b4c",   "#a25f12",   "#ba3e38",   "#2e69b2",   "#e7f9ec",
     "#fef2dd", "#ffefec", "#ebf4ff",   "#18161352", "#0e0d0bf8", "#ffffffb3", "#fcfaf7b8", "#181613",
     "#181613", "#fcfaf7", "#ffffff",   "#181613"},
    {"#5182c1", "#009589", "#aa732b", "#b8636b", "#8572bb", "#539156", "#b66946", "#138db1"},
    {"#181613", "#a34942", "#287c42", "#8c5f00", "#346aac", "#875093", "#007c84", "#acaaa8", "#605d5a",
     "#bd6158", "#439458", "#a57710", "#4c82c6", "#a067ac", "#00959c", "#cccac8"},
    {"#714ca6", "#317a45", "#a3591b", "#696764", "#2863ab", "#1e7777", "#aa5529", "#a14759", "#a14759",
     "#9f5d12", "#605d5a", "#605d5a", "#181613"},
};

// Each position means the same token as in the light table, which lets Palette::mix() blend the
// two member by member. Alpha may differ between them: the shimmer ends in 10 here, 16 / 255 or
// about 0.06, against b3 or about 0.7 in the light table.
constexpr Table dark_table = {
    {"#252525", "#2c2c2c", "#202020",   "#323232",   "#383838",   "#3f3f3f",   "#3f3f3f",   "#555555",
     "#f3f1f0", "#c4c2c0", "#acaaa8",   "#5c5a58",   "#f3f1f0",   "#d9d7d5",   "#252525",   "#ffffff",
     "#69a1e8", "#7eb1f3", "#69a1e84d", "#6bbc89",   "#e8b45e",   "#e5756e",   "#77abec",   "#182c1f",
     "#342611", "#3a1d1b", "#19273a",   "#00000080", "#000000f8", "#ffffff10", "#252525b8", "#000000",
     "#4a4a4a", "#f3f1f0", "#f3f1f0",   "#181613"},
    {"#79a7e2", "#4eb9ad", "#cd995c", "#dc8a90", "#a998dd", "#7cb57d", "#d9906f", "#56b2d4"},
    {"#3f3f3f", "#e1897f", "#6fb880", "#c99d4e", "#74a7e8", "#c38ecf", "#35b9c0", "#afadab", "#5c5a58",
     "#fda297", "#89d298", "#e3b667", "#8dc1ff", "#dda7ea", "#56d3da", "#f3f1f0"},
    {"#bba3e8", "#8ac596", "#eaab78", "#acaaa8", "#85b6e9", "#84c9c8", "#eda382", "#e29fa9", "#e29fa9",
     "#e1b671", "#afadab", "#afadab", "#f3f1f0"},
};

Palette build(const Table& t) {
    Palette p;
    // The loop bounds come from the destination side, so every listed member gets a colour; the
    // matching sizes of the table's arrays keep the index in range.
    for (std::size_t i = 0; i < token_fields.size(); ++i) p.*token_fields[i] = hex(t.tokens[i]);
    for (std::size_t i = 0; i < p.chart.size(); ++i) p.chart[i] = hex(t.chart[i]);
    for (std::size_t i = 0; i < p.ansi.size(); ++i) p.ansi[i] = hex(t.ansi[i]);
    for (std::size_t i = 0; i < syntax_fields.size(); ++i) p.syntax.*syntax_fields[i] = hex(t.syntax[i]);
    return p;
}

}  // namespace

// Scales the existing alpha instead of replacing it: 0.8 with f = 0.5 becomes 0.4. The clamp means
// a factor above 1 leaves the colour as it is and a negative one makes it fully transparent.
Hsla Hsla::alpha(float f) const { return {h, s, l, a * std::clamp(f, 0.0f, 1.0f)}; }

QColor Hsla::qcolor() const {
    // rgba_of() clamps red, green and blue to 0 to 1 but passes alpha through unchanged.
    Rgba c = rgba_of(*this);
    return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

// Hue comes out as a fraction of a full turn, not in degrees. For "#3772bb" the channels are 55,
// 114 and 187 of 255: lightness is 242 / 510 = 0.475, saturation 132 / 242 = 0.545, and with blue
// the largest the hue is ((55 - 114) / 132 + 4) / 6 = 0.592.
Hsla hsla_of(Rgba c) {
    const float max = std::max({c.r, c.g, c.b});
    const float min = std::min({c.r, c.g, c.b});
    const float delta = max - min;
    const float l = (max + min) * 0.5f;
    float s = 0;
    // Black and white would divide by zero, so they keep saturation 0.
    if (l != 0.0f && l != 1.0f) s = l < 0.5f ? delta / (2.0f * l) : delta / (2.0f - 2.0f * l);
    float h = 0;
    // Greys have no hue; 0 stands in and the division by delta is skipped.
    if (delta != 0.0f) {
        if (max == c.r) {
            // std::fmod keeps the sign, so a red leaning to blue comes out negative and is moved
            // up by a full turn: (1, 0, 0.5) gives -0.5, then 5.5, then a hue of 0.917.
            h = std::fmod((c.g - c.b) / delta, 6.0f);
            if (h < 0) h += 6.0f;
            h /= 6.0f;
        } else if (max == c.g) {
            h = ((c.b - c.r) / delta + 2.0f) / 6.0f;
        } else {
            h = ((c.r - c.g) / delta + 4.0f) / 6.0f;
        }
    }
    return {h, s, l, c.a};
}

// The inverse of hsla_of(). Chroma is the spread between the largest and smallest channel, x the
// middle channel's share within the current sixth of the circle, and m the amount added to all
// three to reach the lightness. With saturation 0, chroma and x vanish and each channel equals the
// lightness.
Rgba rgba_of(Hsla c) {
    const float chroma = (1.0f - std::fabs(2.0f * c.l - 1.0f)) * c.s;
    const float x = chroma * (1.0f - std::fabs(std::fmod(6.0f * c.h, 2.0f) - 1.0f));
    const float m = c.l - chroma / 2.0f;
    float r, g, b;
    switch (static_cast<int>(std::floor(6.0f * c.h))) {
        case 0:
        // A hue of exactly 1 falls in sector 6 and is red again, like 0; without this case it
        // would land in the default branch.
        case 6:
            r = chroma, g = x, b = 0;
            break;
        case 1:
            r = x, g = chroma, b = 0;
            break;
        case 2:
            r = 0, g = chroma, b = x;
            break;
        case 3:
            r = 0, g = x, b = chroma;
            break;
        case 4:
            r = x, g = 0, b = chroma;
            break;
        // Takes sector 5, between magenta and red, and also any hue outside 0 to 1.
        default:
            r = chroma, g = 0, b = x;
            break;
    }
    // Rounding can push a sum slightly outside 0 to 1.
    auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {clamp(r + m), clamp(g + m), clamp(b + m), c.a};
}

// Parses "#rrggbb" or "#rrggbbaa", digits read by vorn::hex_digit(). The length is checked first
// so that the digit pairs in the loop cannot run past the end of the text.
Hsla hex(std::string_view text) {
    if (text.size() != 7 && text.size() != 9)
        vorn::contract_stop("a colour is #rrggbb or #rrggbbaa, not " + std::string(text));
    // Alpha starts at 1, so the six-digit form is opaque.
    float v[4] = {0, 0, 0, 1};
    // Seven characters give three rounds and nine give four: at i = 3 the test is 7 < 7 or 7 < 9.
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        int hi = vorn::hex_digit(text[1 + 2 * i]), lo = vorn::hex_digit(text[2 + 2 * i]);
        if (text[0] != '#' || hi < 0 || lo < 0)
            vorn::contract_stop("a colour is #rrggbb or #rrggbbaa, not " + std::string(text));
        // Two digits make a byte: "80" is 8 * 16 + 0 = 128, stored as 128 / 255 = 0.502.
        v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return hsla_of({v[0], v[1], v[2], v[3]});
}

// Each call parses the whole table again, so a caller that needs colours often should keep the
// palette.
Palette Palette::light() { return build(light_table); }
Palette Palette::dark() { return build(dark_table); }

// Covers the 36 named tokens only; chart, ansi and syntax colours are not reachable by name here.
// The match is exact, case and underscores included.
Hsla Palette::color(std::string_view name) const {
    for (std::size_t i = 0; i < token_names.size(); ++i)
        if (token_names[i] == name) return this->*token_fields[i];
    vorn::contract_stop("no Palette color " + std::string(name));
}

// Takes the names of syntax_names, so an operator is asked for as "operator", without the member's
// trailing underscore.
Hsla Syntax::color(std::string_view name) const {
    for (std::size_t i = 0; i < syntax_names.size(); ++i)
        if (syntax_names[i] == name) return this->*syntax_fields[i];
    vorn::contract_stop("no Syntax color " + std::string(name));
}

Syntax Syntax::mix(const Syntax& from, const Syntax& to, float t) {
    Syntax out;
    // The qualified name is needed: inside the class, plain mix would find this static member and
    // not the colour function.
    for (auto field : syntax_fields) out.*field = theme::mix(from.*field, to.*field, t);
    return out;
}

// Blends every token, chart, ansi and syntax colour with the same t. At t = 0 or below each is
// exactly the one in from, at 1 or above exactly the one in to, so a finished blend leaves no
// rounding behind.
Palette Palette::mix(const Palette& from, const Palette& to, float t) {
    Palette out;
    for (auto field : token_fields) out.*field = theme::mix(from.*field, to.*field, t);
    for (std::size_t i = 0; i < out.chart.size(); ++i)
        out.chart[i] = theme::mix(from.chart[i], to.chart[i], t);
    for (std::size_t i = 0; i < out.ansi.size(); ++i) out.ansi[i] = theme::mix(from.ansi[i], to.ansi[i], t);
    out.syntax = Syntax::mix(from.syntax, to.syntax, t);
    return out;
}

}  // namespace vorn_widgets::theme
