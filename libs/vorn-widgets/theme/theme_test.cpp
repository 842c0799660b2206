/*
 * Checks the colour conversions, the two built-in palettes, mixing and contrast, and the shadow
 * layers built from a theme. Exact results are compared bit for bit, computed ones within a small
 * tolerance. Some tests view a palette as a flat row of 73 colours, which ties names, storage
 * order and mixing together without listing the fields. Only the shadow test needs an installed
 * theme; the others work on plain values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vorn-widgets/theme/color.hpp"
#include "vorn-widgets/theme/palette.hpp"
#include "vorn-widgets/theme/shadow.hpp"
#include "vorn-widgets/theme/theme.hpp"

using namespace vorn_widgets::theme;

namespace {

// Stricter than `==`: 0.0 and -0.0 compare equal as floats but differ here.
bool same_bits(const Hsla& a, const Hsla& b) { return std::memcmp(&a, &b, sizeof(Hsla)) == 0; }
bool same_bits(const Palette& a, const Palette& b) { return std::memcmp(&a, &b, sizeof(Palette)) == 0; }

// Every one of the 73 colours, in storage order.
std::vector<Hsla> all_colors(const Palette& p) {
    // 36 tokens + 8 chart hues + 16 terminal colours + 13 syntax colours = 73. A field added to
    // the palette breaks the build here until the counts in this file are brought along.
    static_assert(sizeof(Palette) == 73 * sizeof(Hsla));
    const auto* begin = reinterpret_cast<const Hsla*>(&p);
    return {begin, begin + 73};
}

constexpr Hsla red{0, 1, 0.5f, 1};
// Hue is a fraction of the full circle: 240 / 360 = 2/3.
constexpr Hsla blue{2.0f / 3.0f, 1, 0.5f, 1};

}  // namespace

TEST(Palette, ConversionOfTheBuiltInValues) {
    Hsla bg = Palette::light().color("bg");
    EXPECT_NEAR(bg.h, 0.1f, 1e-6);
    EXPECT_NEAR(bg.s, 0.4545f, 1e-4);
    EXPECT_NEAR(bg.l, 0.9784f, 1e-4);
    EXPECT_EQ(bg.a, 1.0f);
    Hsla dark_bg = Palette::dark().color("bg");
    EXPECT_EQ(dark_bg.h, 0.0f);
    EXPECT_EQ(dark_bg.s, 0.0f);
    EXPECT_NEAR(dark_bg.l, 0.1451f, 1e-4);
    EXPECT_TRUE(same_bits(hex("#ffffff"), Hsla{0, 0, 1, 1}));
    EXPECT_TRUE(same_bits(hex("#000000"), Hsla{0, 0, 0, 1}));
    EXPECT_NEAR(hex("#18161352").a, 0x52 / 255.0f, 1e-7);
    for (const Palette& p : {Palette::light(), Palette::dark()}) {
        // Selection is the focus colour with another alpha. Equality is exact, so both have to
        // come from the same RGB value; only the alpha differs per palette, 51 / 255 = 0.2 in
        // light and about 0.3 in dark.
        EXPECT_EQ(p.selection.h, p.focus.h);
        EXPECT_EQ(p.selection.s, p.focus.s);
        EXPECT_EQ(p.selection.l, p.focus.l);
        EXPECT_TRUE(same_bits(p.glass, Hsla{p.bg.h, p.bg.s, p.bg.l, 184 / 255.0f}));
        EXPECT_EQ(p.shadow.a, 1.0f);
    }
    EXPECT_EQ(Palette::light().selection.a, 51 / 255.0f);
    EXPECT_EQ(Palette::dark().selection.a, 77 / 255.0f);
    EXPECT_TRUE(same_bits(Palette::dark(), Palette::dark()));
    // In the dark palette the page stays light.
    EXPECT_TRUE(same_bits(Palette::dark().paper, hex("#f3f1f0")));
    EXPECT_TRUE(same_bits(Palette::dark().ink, hex("#181613")));
    // Lookups by name reach the fields.
    const Palette light = Palette::light();
    // The 36 tokens are the first fields of the palette, so index i in `token_names` is also index
    // i in storage. Two swapped names or fields fail here, with the name in the message.
    for (std::size_t i = 0; i < token_names.size(); ++i)
        EXPECT_TRUE(same_bits(light.color(token_names[i]), all_colors(light)[i])) << token_names[i];
    EXPECT_TRUE(same_bits(light.syntax.color("operator"), light.syntax.operator_));
    EXPECT_TRUE(same_bits(light.syntax.color("type_name"), hex("#1e7777")));
    EXPECT_TRUE(same_bits(light.ansi[11], hex("#a57710")));
    EXPECT_TRUE(same_bits(Palette::dark().chart[7], hex("#56b2d4")));
}

TEST(PaletteDeathTest, UnknownNamesStop) {
    const Palette p = Palette::light();
    // Lookup is case-sensitive, a syntax name isn't reachable through the palette's own lookup,
    // and a shortened name such as "type" doesn't stand for "type_name".
    EXPECT_DEATH(p.color("Bg"), "no Palette color Bg");
    EXPECT_DEATH(p.color("keyword"), "no Palette color keyword");
    EXPECT_DEATH(p.color(""), "no Palette color ");
    EXPECT_DEATH(p.syntax.color("type"), "no Syntax color type");
}

TEST(Palette, BothBuiltInPalettesMeetTheContrastRule) {
    struct Closest {
        float ratio = 100;
        std::string pair;
    };
    auto check = [](const Palette& p, Closest& closest) {
        auto need = [&](const char* fg_name, Hsla fg, const char* bg_name, Hsla bg, float min) {
            // The foreground is laid over its background first, because `contrast` ignores alpha
            // and would rate a translucent colour as if it were solid.
            float r = contrast(over(fg, bg), bg);
            EXPECT_GE(r, min) << fg_name << " on " << bg_name;
            // Only pairs held to 4.5 compete for the closest one; a pair allowed to go down to 3.0
            // would otherwise take the place. The start value 100 lies above the highest possible
            // ratio, 21, so the first such pair replaces it.
            if (min == 4.5f && r < closest.ratio) closest = {r, std::string(fg_name) + " on " + bg_name};
        };
        for (const char* f : {"fg", "fg_muted", "fg_subtle"})
            for (const char* b : {"bg", "surface", "sunken", "overlay", "hover", "active"})
                need(f, p.color(f), b, p.color(b), 4.5f);
        for (const char* b : {"bg", "surface", "sunken"}) need("link", p.link, b, p.color(b), 4.5f);
        need("on_accent", p.on_accent, "accent", p.accent, 4.5f);
        need("on_accent", p.on_accent, "accent_hover", p.accent_hover, 4.5f);
        need("tooltip_fg", p.tooltip_fg, "tooltip_bg", p.tooltip_bg, 4.5f);
        for (std::string k : {"success", "warning", "danger", "info"}) {
            need(k.c_str(), p.color(k), "bg", p.bg, 4.5f);
            need(k.c_str(), p.color(k), (k + "_subtle").c_str(), p.color(k + "_subtle"), 4.5f);
        }
        for (auto name : syntax_names)
            for (const char* b : {"surface", "sunken", "hover"})
                need(std::string(name).c_str(), p.syntax.color(name), b, p.color(b), 4.5f);
        need("focus", p.focus, "bg", p.bg, 3.0f);
        need("focus", p.focus, "surface", p.surface, 3.0f);
        for (std::size_t i = 0; i < p.chart.size(); ++i) need("chart hue", p.chart[i], "bg", p.bg, 3.0f);
    };
    Closest light, dark;
    check(Palette::light(), light);
    check(Palette::dark(), dark);
    // Pins the tightest pair of each palette: light has 0.03 to spare over 4.5, dark 0.05. A
    // colour edit that moves the minimum shows up here even while the rule still holds.
    EXPECT_EQ(light.pair, "warning on warning_subtle");
    EXPECT_NEAR(light.ratio, 4.53f, 0.01f);
    EXPECT_EQ(dark.pair, "fg_subtle on active");
    EXPECT_NEAR(dark.ratio, 4.55f, 0.01f);
}

TEST(Color, MixOverContrast) {
    const Hsla a = hex("#3772bb"), b = hex("#e5756e");
    EXPECT_TRUE(same_bits(mix(a, b, 0), a));
    // t is held to 0..1, and at both ends the input comes back unchanged, with no rounding from a
    // trip through RGB.
    EXPECT_TRUE(same_bits(mix(a, b, -1), a));
    EXPECT_TRUE(same_bits(mix(a, b, 1), b));
    EXPECT_TRUE(same_bits(mix(a, b, 2), b));
    // Mixing happens in RGB, not along the hue circle: half red and half blue is (0.5, 0, 0.5),
    // which has hue 5/6 and lightness (0.5 + 0) / 2 = 0.25. Averaging the hues would give 1/3, a
    // green.
    Hsla purple = mix(red, blue, 0.5f);
    EXPECT_NEAR(purple.h, 5.0f / 6.0f, 1e-6);
    EXPECT_NEAR(purple.s, 1.0f, 1e-6);
    EXPECT_NEAR(purple.l, 0.25f, 1e-6);
    // Both ends share one colour and differ in alpha alone, so the mix may move only the alpha;
    // hue and lightness mustn't drift towards black at the clear end.
    Hsla clear{0.3f, 0.5f, 0.5f, 0}, solid{0.3f, 0.5f, 0.5f, 1};
    Hsla quarter = mix(clear, solid, 0.25f);
    EXPECT_NEAR(quarter.a, 0.25f, 1e-6);
    EXPECT_NEAR(quarter.h, 0.3f, 1e-5);
    EXPECT_NEAR(quarter.l, 0.5f, 1e-5);

    // `over` treats the background as opaque whatever its alpha: each round gives 0.5 red + 0.5
    // blue with alpha 1.
    for (float blue_alpha : {1.0f, 0.0f, 0.3f}) {
        Rgba o = rgba_of(over(red.alpha(0.5f), Hsla{blue.h, blue.s, blue.l, blue_alpha}));
        EXPECT_NEAR(o.r, 0.5f, 1e-6);
        EXPECT_NEAR(o.g, 0.0f, 1e-6);
        EXPECT_NEAR(o.b, 0.5f, 1e-6);
        EXPECT_EQ(o.a, 1.0f);
    }
    Hsla top = hex("#2863ab");
    Hsla flat = over(top, blue);
    EXPECT_NEAR(flat.h, top.h, 1e-5);
    EXPECT_NEAR(flat.l, top.l, 1e-5);
    EXPECT_EQ(flat.a, 1.0f);

    // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance: 1.05 / 0.05 = 21 for
    // white on black.
    EXPECT_NEAR(contrast(hex("#ffffff"), hex("#000000")), 21.0f, 1e-5);
    EXPECT_EQ(contrast(a, a), 1.0f);
    EXPECT_NEAR(contrast(hex("#767676"), hex("#ffffff")), 4.54f, 0.005f);
    EXPECT_EQ(contrast(a, b), contrast(b, a));
    EXPECT_EQ(contrast(a.alpha(0), b), contrast(a, b));
    // Hue 1 maps like hue 0.
    Rgba h1 = rgba_of(Hsla{1.0f, 1, 0.5f, 1});
    EXPECT_NEAR(h1.r, 1.0f, 1e-6);
    EXPECT_NEAR(h1.g, 0.0f, 1e-6);
    EXPECT_NEAR(h1.b, 0.0f, 1e-6);
}

TEST(Color, PaletteMixCoversEveryColour) {
    const Palette dark = Palette::dark(), light = Palette::light();
    EXPECT_TRUE(same_bits(Palette::mix(dark, light, 0), dark));
    EXPECT_TRUE(same_bits(Palette::mix(dark, light, 1), light));
    auto half = all_colors(Palette::mix(dark, light, 0.5f));
    auto from = all_colors(dark), to = all_colors(light);
    // Comparing colour by colour catches a field that `Palette::mix` leaves out or takes from the
    // wrong place; the index printed on failure is its storage position.
    for (std::size_t i = 0; i < 73; ++i) EXPECT_TRUE(same_bits(half[i], mix(from[i], to[i], 0.5f))) << i;
}

TEST(Shadow, LayersInTheActivePalettesShadowColour) {
    // A fresh install puts the theme back to light, whatever ran before in this process.
    Theme::install();
    Theme& theme = Theme::global();
    EXPECT_TRUE(shadow_layers({}, theme).empty());
    // The second and third alphas lie outside 0..1 on purpose, one on each side, to reach both
    // ends of the clamp.
    const ShadowLayer layers[] = {{1, 2, 0.04f}, {6, 16, 1.5f}, {2, 4, -0.2f}};
    auto light = shadow_layers(layers, theme);
    ASSERT_EQ(light.size(), 3u);
    EXPECT_EQ(light[0].offset, QPointF(0, 1));
    EXPECT_EQ(light[0].blur, 2.0f);
    EXPECT_EQ(light[0].spread, 0.0f);
    EXPECT_FALSE(light[0].inset);
    EXPECT_FLOAT_EQ(light[0].color.a, 0.04f);
    EXPECT_EQ(light[1].color.a, 1.0f);
    EXPECT_EQ(light[2].color.a, 0.0f);
    EXPECT_EQ(light[0].color.l, Palette::light().shadow.l);
    // The immediate switch changes the palette before it returns, so no clock has to be driven
    // here.
    theme.set_mode_now(ThemeMode::Dark);
    auto dark = shadow_layers(layers, theme);
    EXPECT_EQ(dark[0].color.l, 0.0f);  // #000000
    EXPECT_NE(dark[0].color, light[0].color);
}
