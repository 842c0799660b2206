/*
 * Tests the SVG text rewriting on its own, with no engine or rasteriser. The first two tests share
 * one sheet, whose properties are plain, chained, dependent on a fallback or self-referring: one
 * evaluates single expressions against it, the other rewrites it whole. The third covers import
 * removal.
 */
#include "vorn-widgets/documents/diagram/css.hpp"

#include <gtest/gtest.h>

namespace vorn_widgets::documents::diagram {
namespace {

// The property block the Mermaid renderer writes, cut down to the forms it uses.
constexpr std::string_view sheet =
    "<svg style=\"--bg:#ffffff;--fg:#000000;background:var(--bg)\"><style>svg {\n"
    "  --_text: var(--fg);\n"
    "  --_line: var(--line, color-mix(in srgb, var(--fg) 50%, var(--bg)));\n"
    "  --_fill: var(--surface, color-mix(in srgb, var(--fg) 25%, var(--bg)));\n"
    "  --_loop: var(--_loop);\n"
    "}</style></svg>";

TEST(DiagramColours, ExpressionsResolveAgainstTheSvgsOwnProperties) {
    struct Case {
        std::string_view expression;
        std::optional<std::string> colour;
    };
    // Channels round to the nearest of 255 steps. "--_fill" is a quarter black on white: 0.75 ×
    // 255 = 191.25, so 191 or "bf". A quarter red with blue gives 63.75 and 191.25, so "40" and
    // "bf".
    for (const Case& c : {
             Case{"var(--fg)", "#000000"},
             Case{"var(--_text)", "#000000"},  // a property naming another
             Case{"var(--_line)", "#808080"},  // the fallback mixes, since --line is not set
             Case{"var(--_fill)", "#bfbfbf"},
             Case{"var(--nothing, #123456)", "#123456"},
             Case{"var(--nothing)", std::nullopt},
             Case{"var(--_loop)", std::nullopt},  // a cycle gives up instead of recursing
             Case{"color-mix(in srgb, #ff0000 25%, #0000ff)", "#4000bf"},
             Case{"color-mix(in srgb, #ff0000, #0000ff 25%)", "#bf0040"},
             Case{"color-mix(in srgb, #ff0000, #0000ff)", "#800080"},
             Case{"color-mix(in srgb, #ff0000 50%, transparent)", "rgba(255,0,0,0.5)"},
             Case{"color-mix(in oklch, #ff0000, #0000ff)", std::nullopt},
             Case{"color-mix(in srgb, #ff0000 150%, #0000ff)", std::nullopt},
         }) {
        EXPECT_EQ(resolve_colour(c.expression, sheet), c.colour) << c.expression;
    }
}

TEST(DiagramColours, EveryExpressionInTheTextBecomesAColourAndUnknownOnesStay) {
    const std::string svg =
        std::string(sheet) +
        "<rect fill=\"var(--_fill)\" stroke=\"var(--_line)\"/><text fill=\"var(--x)\">a</text>";
    const std::string out = resolve_colours(svg);
    EXPECT_NE(out.find("fill=\"#bfbfbf\" stroke=\"#808080\""), std::string::npos) << out;
    // Expressions in the root's style attribute are replaced as well, not only those in fill and
    // stroke.
    EXPECT_NE(out.find("background:#ffffff"), std::string::npos) << out;
    EXPECT_NE(out.find("fill=\"var(--x)\""), std::string::npos) << out;
    // Holds for the sheet's own declarations too, since both of its mixes resolve.
    EXPECT_EQ(out.find("color-mix"), std::string::npos) << out;
}

TEST(DiagramColours, WebFontImportsAreStrippedWhateverTheirAddressHolds) {
    const std::string svg =
        "<style>\n  @import url('https://fonts.example/css2?family=Inter:wght@400;500&amp;display=swap');\n"
        "  @import \"other.css\";\n  text { font-family: 'Inter'; }\n</style>";
    // Only the rules go, up to and including their ";", so the line breaks and indentation around
    // them remain. The first address has semicolons inside it, and stopping at one of those would
    // leave its tail behind.
    EXPECT_EQ(strip_imports(svg), "<style>\n  \n  \n  text { font-family: 'Inter'; }\n</style>");
    EXPECT_EQ(strip_imports("<svg/>"), "<svg/>");
}

}  // namespace
}  // namespace vorn_widgets::documents::diagram
