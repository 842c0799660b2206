/*
 * Tests the label from its byte runs up to its pixels. The plain tests compare runs with expected
 * lists, one of them taken from the real fuzzy matcher. The fixture renders a widget into an image
 * and searches it for a colour, which shows that the accent reaches the screen and follows the
 * theme.
 */
#include "vorn-widgets/typography/highlighted_label.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/navigation/palette/fuzzy_match.hpp"

namespace vorn_widgets::typography {
namespace {

TEST(HighlightedLabelRuns, CoverTheLabelWithTheMatchedBytesEmphasised) {
    struct Case {
        const char* what;
        std::string label;
        ByteRanges ranges;
        std::vector<LabelRun> runs;
    };
    // The label "Überblick" has nine characters but ten bytes, as "Ü" takes two. That is why its
    // range {0, 3} covers two characters and the plain run ends at 10.
    for (const Case& c : std::vector<Case>{
             {"no ranges: one plain run", "Save As", {}, {{{0, 7}, false}}},
             {"an empty label has no runs", "", {{0, 2}}, {}},
             {"a two-byte character is emphasised whole",
              "Überblick",
              {{0, 3}},
              {{{0, 3}, true}, {{3, 10}, false}}},
             {"gaps between ranges stay plain",
              "a_b_ab",
              {{0, 1}, {2, 3}},
              {{{0, 1}, true}, {{1, 2}, false}, {{2, 3}, true}, {{3, 6}, false}}},
             {"a range past the end is cut at the end", "ab", {{1, 9}}, {{{0, 1}, false}, {{1, 2}, true}}},
         }) {
        EXPECT_EQ(highlight_runs(c.label, c.ranges), c.runs) << c.what;
    }
    // What the matcher reports for two adjacent characters is one range, so one emphasised run.
    const auto match = navigation::palette::fuzzy_match("sa", "Save As");
    // Stops the test here when there is no match, since the next line dereferences the result.
    ASSERT_TRUE(match);
    EXPECT_EQ(highlight_runs("Save As", match->ranges),
              (std::vector<LabelRun>{{{0, 2}, true}, {{2, 7}, false}}));
}

class HighlightedLabelTest : public test::KitTest {
  protected:
    // Whether any pixel of `label` drawn black on white lies close to `color`.
    static bool shows(HighlightedLabel& label, const QColor& color) {
        QFont f = label.font();
        // At a large size the strokes have solid interiors; small text could consist mostly of
        // antialiased edge pixels that match neither colour.
        f.setPixelSize(32);
        label.setFont(f);
        QPalette p = label.palette();
        p.setColor(QPalette::WindowText, Qt::black);
        label.setPalette(p);
        // Resized only after the font is set, because sizeHint measures with the current font.
        label.resize(label.sizeHint());
        QImage image(label.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        label.render(&image);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The differences of the three channels are added up and must stay below 24 in
                // total.
                if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                        std::abs(c.blue() - color.blue()) <
                    24)
                    return true;
            }
        return false;
    }
};

TEST_F(HighlightedLabelTest, FormatsCarryTheAccentAtWeight600InUtf16Units) {
    const QColor accent = theme::Theme::global().palette.accent.qcolor();
    // Bytes 0–3 are "Üb", so two units. Byte 5 lies one unit lower, at 4, because of the two-byte
    // "Ü".
    const auto formats = highlight_formats("Überblick", {{0, 3}, {5, 7}}, accent, 9);
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[0].start, 0);
    EXPECT_EQ(formats[0].length, 2) << "'Ü' is one UTF-16 unit";
    EXPECT_EQ(formats[1].start, 4);
    EXPECT_EQ(formats[0].format.foreground().color(), accent);
    EXPECT_EQ(formats[0].format.fontWeight(), 600);
    // An elided label showing five units keeps the emphasis inside them only.
    const auto cut = highlight_formats("Überblick", {{0, 3}, {5, 7}}, accent, 5);
    ASSERT_EQ(cut.size(), 2);
    EXPECT_EQ(cut[1].length, 1);
    EXPECT_TRUE(highlight_formats("Überblick", {{5, 7}}, accent, 3).empty());
}

TEST_F(HighlightedLabelTest, TheEmphasisTakesTheThemesAccentAtEachPaint) {
    auto& palette = theme::Theme::global().palette;
    palette.accent = theme::Hsla{0, 1.0f, 0.45f, 1.0f};  // a red that black text never comes near
    const QColor accent = palette.accent.qcolor();
    HighlightedLabel plain("Save", {});
    EXPECT_FALSE(shows(plain, accent)) << "without ranges the label is drawn plain";
    HighlightedLabel label("Save", {{0, 4}});
    EXPECT_TRUE(shows(label, accent));

    // The same label object is painted again with no call to set_label, so the new colour can only
    // come from reading the theme during the paint. The old accent must be gone as well.
    palette.accent = theme::Hsla{1.0f / 3, 1.0f, 0.3f, 1.0f};
    const QColor green = palette.accent.qcolor();
    EXPECT_TRUE(shows(label, green));
    EXPECT_FALSE(shows(label, accent));
}

TEST_F(HighlightedLabelTest, ShrinksToNothingAndMeasuresTheBolderRuns) {
    HighlightedLabel plain("Insert Table", {});
    // The range spans all twelve characters, so the two labels differ in nothing but weight and
    // the wider hint comes from measuring the emphasised run in the bolder font.
    HighlightedLabel bold("Insert Table", {{0, 12}});
    EXPECT_EQ(plain.minimumSizeHint().width(), 0);
    EXPECT_GT(bold.sizeHint().width(), plain.sizeHint().width());
    EXPECT_EQ(plain.accessibleName(), "Insert Table");
}

}  // namespace
}  // namespace vorn_widgets::typography
