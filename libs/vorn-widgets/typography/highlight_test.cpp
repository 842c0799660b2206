/*
 * Checks the flattening of highlights through a table of inputs and expected runs, and the rules
 * for refining one style by another through direct calls. Both tests build on the same few
 * constant styles and colours.
 */
#include "vorn-widgets/typography/highlight.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vorn_widgets::typography {
namespace {

const HighlightStyle bold{.font_weight = 700};
const HighlightStyle italic{.italic = true};
const theme::Hsla red{0, 1, 0.5f, 1};
const theme::Hsla blue{2.0f / 3, 1, 0.5f, 1};

TEST(HintTextRuns, OverlapsAreCutIntoRunsWithTheCombinedStyle) {
    HighlightStyle bold_italic = bold;
    bold_italic.italic = true;
    struct Case {
        const char* what;
        std::vector<Highlight> in;
        std::vector<Highlight> out;
    };
    // Runs are compared in full, including their order. In the last row the empty range at 2
    // styles nothing, yet its position still splits the bold stretch in two.
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"one", {{0, 3, bold}}, {{0, 3, bold}}},
        {"nested", {{0, 5, bold}, {2, 3, italic}}, {{0, 2, bold}, {2, 3, bold_italic}, {3, 5, bold}}},
        {"same range", {{1, 4, bold}, {1, 4, italic}}, {{1, 4, bold_italic}}},
        {"gap between", {{0, 2, bold}, {4, 6, italic}}, {{0, 2, bold}, {4, 6, italic}}},
        {"empty range", {{0, 4, bold}, {2, 2, italic}}, {{0, 2, bold}, {2, 4, bold}}},
    };
    for (const Case& c : cases) EXPECT_EQ(hint_text_runs(c.in), c.out) << c.what;
}

TEST(HintTextRuns, LaterStylesRefineEarlierOnes) {
    // An opaque later colour replaces; a translucent one is drawn over the earlier colour.
    EXPECT_EQ(HighlightStyle{.color = red}.refined({.color = blue}).color, blue);
    // Half of the blue over opaque red leaves equal shares of red and blue, and the result stays
    // opaque. The channels are compared with a tolerance because the colour passes through RGB and
    // back to HSL.
    const theme::Hsla half_blue = blue.alpha(0.5f);
    const theme::Rgba mixed =
        theme::rgba_of(*HighlightStyle{.color = red}.refined({.color = half_blue}).color);
    EXPECT_NEAR(mixed.r, 0.5f, 1e-4);
    EXPECT_NEAR(mixed.b, 0.5f, 1e-4);
    EXPECT_NEAR(mixed.a, 1.0f, 1e-4);
    // With no earlier colour there is nothing to blend with, so the translucent colour is taken
    // over with its alpha unchanged.
    EXPECT_EQ(HighlightStyle{}.refined({.color = half_blue}).color, half_blue);
    // A field the later style leaves unset is kept.
    const HighlightStyle red_bold{.color = red, .font_weight = 700};
    EXPECT_EQ(red_bold.refined(italic).font_weight, 700);
    // Fade factors: (1 + later) × earlier, held to 0..1.
    EXPECT_FLOAT_EQ(*HighlightStyle{.fade_out = 0.25f}.refined({.fade_out = 0.5f}).fade_out, 0.375f);
    // (1 + 0.5) × 0.8 is 1.2, which the upper limit brings down to 1.
    EXPECT_FLOAT_EQ(*HighlightStyle{.fade_out = 0.8f}.refined({.fade_out = 0.5f}).fade_out, 1.0f);
}

}  // namespace
}  // namespace vorn_widgets::typography
