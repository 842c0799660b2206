/*
 * Tests the path from request to image: how sizes and colours are packed, how the SVG root is
 * rewritten, and what the engine's drawings and errors look like after typeset(). The request()
 * helper prepares the application and theme for the tests that need them. Typesetting is called
 * directly here, so each call blocks until the engine has answered.
 */
#include "vorn-widgets/typography/math.hpp"

#include <QColor>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "vorn-widgets/documents/documents_test_support.hpp"

namespace vorn_widgets::typography::math {
namespace {

// Installs the theme only once, but sets its foreground on each call, so the expected colour does
// not depend on the theme's own palette.
FormulaRequest request(std::string tex, double px = 16, double scale = 1, bool display = false) {
    documents::testing::ensure_app();
    if (!theme::Theme::is_installed()) theme::Theme::install();
    theme::Theme& theme = theme::Theme::global();
    theme.palette.fg = theme::hex("#336699");
    return formula_request(std::move(tex), display, px, scale, theme);
}

TEST(FormulaRequests, CarryTheColourSizeAndScaleOfTheWindow) {
    const FormulaRequest r = request("x^2", 16, 2);
    EXPECT_EQ(r.size_centi, 1600u);
    EXPECT_EQ(r.scale_centi, 200u);
    // Each channel × 255 cut to an integer, so the colour's way through HSL may lose one step.
    EXPECT_NEAR(static_cast<int>(r.colour >> 24), 0x33, 1);
    EXPECT_NEAR(static_cast<int>((r.colour >> 16) & 0xFF), 0x66, 1);
    EXPECT_NEAR(static_cast<int>((r.colour >> 8) & 0xFF), 0x99, 1);
    // Full alpha is exactly 1, so nothing is lost in the cut to an integer.
    EXPECT_EQ(r.colour & 0xFF, 0xFFu);
    EXPECT_FALSE(r.display);
    // A negative size becomes 0, and a scale of 1e12, which is 1e14 in hundredths, is held at the
    // largest 32-bit value.
    EXPECT_EQ(request("x", -3, 1e12).size_centi, 0u);
    EXPECT_EQ(request("x", -3, 1e12).scale_centi, UINT32_MAX);
    EXPECT_EQ(request("x", 16.125).size_centi, 1613u);  // half away from zero
    // The scale is part of equality, so the same formula is typeset separately for windows of
    // different scales.
    EXPECT_NE(request("x", 16, 1), request("x", 16, 2));
    EXPECT_EQ(request("x", 16, 1), request("x", 16, 1));
}

TEST(WrapSvg, ReplacesTheRootAttributesWithTheViewBox) {
    // The old width and style must vanish while the content stays. Width and height repeat the
    // last two numbers of the box.
    const auto out = wrap_svg("<svg width='3ex' style='x'><g/></svg>", {0, -1.5f, 16, 20.25f});
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out,
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 -1.5 16 20.25\" width=\"16\" "
              "height=\"20.25\"><g/></svg>");
    const auto no_tag = wrap_svg("no tag at all", {});
    ASSERT_FALSE(no_tag.has_value());
    EXPECT_EQ(no_tag.error().text(), "MathJax wrote no svg tag");
    // An opening tag is found here, so the error comes from the missing closing tag.
    const auto open = wrap_svg("<svg><g>", {});
    ASSERT_FALSE(open.has_value());
    EXPECT_EQ(open.error().text(), "MathJax left the svg open");
}

TEST(Typeset, DrawsTheFormulaAtTheWindowsScaleInItsColour) {
    const auto one = typeset(request("x^2", 16, 1));
    const auto two = typeset(request("x^2", 16, 2));
    ASSERT_TRUE(one.has_value()) << one.error().text();
    ASSERT_TRUE(two.has_value()) << two.error().text();
    // The logical size stays the same at both scales; only the number of pixels grows.
    EXPECT_NEAR(one->size.width(), two->size.width(), 0.01);
    EXPECT_GT(one->size.width(), 10);
    EXPECT_GT(one->size.height(), 10);
    EXPECT_EQ(two->image.devicePixelRatio(), 2.0);
    // The same rounding up as in typeset(): a logical width of 20.3 would give 41 pixels.
    EXPECT_EQ(two->image.width(), static_cast<int>(std::ceil(two->size.width() * 2)));
    bool inked = false;
    for (int y = 0; y < two->image.height() && !inked; ++y)
        for (int x = 0; x < two->image.width() && !inked; ++x) {
            // Looks for one fully covered pixel, as antialiased edges are partly transparent. The
            // tolerance of 1 allows for the cut when the channels are packed.
            const QColor c = two->image.pixelColor(x, y);
            inked = c.alpha() == 255 && std::abs(c.red() - 0x33) <= 1 && std::abs(c.green() - 0x66) <= 1 &&
                    std::abs(c.blue() - 0x99) <= 1;
        }
    EXPECT_TRUE(inked);
}

// The position has to survive the whole way from the engine's JSON to the error text. In the first
// and third rows it equals the length of the formula.
TEST(Typeset, ABadFormulaSaysWhereTheParserStopped) {
    struct Case {
        const char* tex;
        const char* text;
    };
    for (const Case& c : {Case{"\\frac{1}{", "Missing close brace at 9"},
                          Case{"\u00E9\\frac{1}{", "Missing close brace at 11"},  // bytes, not UTF-16 units
                          Case{"\\nosuch", "Undefined control sequence \\nosuch at 7"}}) {
        const auto out = typeset(request(c.tex));
        ASSERT_FALSE(out.has_value()) << c.tex;
        EXPECT_EQ(out.error().text(), c.text);
    }
}

TEST(Typeset, GlyphsOutsideTheBoxStayVisible) {
    // \llap draws to the left of a box of no width.
    const auto out = typeset(request("\\llap{xx}y"));
    // The measure for the comparison below: the box of the \llap formula is only about as wide as
    // "y", so the extra width has to come from widening the box to the drawn bounds.
    const auto plain = typeset(request("y"));
    ASSERT_TRUE(out.has_value()) << out.error().text();
    ASSERT_TRUE(plain.has_value());
    EXPECT_GT(out->size.width(), plain->size.width() * 1.5);
}

TEST(Typeset, Figures) {
    // Typesets once before the clock starts, so the engine's start is not in the figures.
    ASSERT_TRUE(typeset(request("a")).has_value());
    std::vector<double> ms;
    for (int i = 0; i < 9; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // The upper limit runs from 1 to 9, so no formula is timed twice.
        ASSERT_TRUE(
            typeset(request("\\int_0^" + std::to_string(i + 1) + " e^{-x^2}\\,dx", 16, 2, true)).has_value());
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    // The middle of nine sorted times. It is only printed; no limit is checked.
    std::printf("figure: one display formula typeset and rasterised at scale 2, median %.1f ms\n", ms[4]);
}

}  // namespace
}  // namespace vorn_widgets::typography::math
