/*
 * Checks the cutting function at its boundary widths, then the widget by rendering it into an
 * image and looking for dark pixels. Widths are measured with the test's own font, not written as
 * numbers, so the cases don't depend on which font is installed.
 */
#include "vorn-widgets/typography/fitted.hpp"

#include <QFontMetricsF>

#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::typography::fit {
namespace {

class FittedTest : public test::KitTest {
  protected:
    // Built once the kit has started (the font reads the theme).
    void SetUp() override {
        KitTest::SetUp();
        font = buttons::ui_font(14, QFont::Normal);
    }
    QFont font;
    qreal w(const QString& s) const { return QFontMetricsF(font).horizontalAdvance(s); }
};

TEST_F(FittedTest, TextIsCutAtTheEndWithTrailingPunctuationTrimmed) {
    const QString text = "Hello, world";
    const QString dots = "\u2026";
    struct Case {
        qreal width;
        QString shown;
    } cases[] = {
        {w(text), text},                                // exact fit: whole, no ellipsis
        {w("Hello, w" + dots) - 0.01, "Hello" + dots},  // ", " before the cut goes
        {w(dots), dots},                                // only the ellipsis fits
        {w(dots) - 0.01, ""},                           // narrower than "…": nothing
        {0, ""},
        {-5, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fit(text, QFontMetricsF(font), c.width), c.shown) << c.width;
}

TEST_F(FittedTest, RightAlignedLinesAreDrawnFlushRight) {
    Ellipsis e("Hi");
    e.set_font(font);
    e.set_alignment(Qt::AlignRight);
    e.set_color(Qt::black);
    // Far wider than the text, so left and right alignment put the ink in clearly different
    // places.
    e.resize(200, e.sizeHint().height());
    QImage img(e.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    e.render(&img);
    int leftmost = img.width();
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 128) leftmost = std::min(leftmost, x);
    // The line starts at x = 200 - w("Hi"); the 3 pixels allow for glyph edges and smoothing.
    // Drawn from the left, the ink would start near 0.
    EXPECT_GT(leftmost, 200 - w("Hi") - 3);
    EXPECT_EQ(e.shown(), "Hi");
    EXPECT_EQ(e.minimumSizeHint().width(), 0) << "it may shrink below its text";
}

}  // namespace
}  // namespace vorn_widgets::typography::fit
