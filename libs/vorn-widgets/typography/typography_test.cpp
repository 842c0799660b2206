/*
 * Tests the inline typography widgets: relative times that refresh themselves, digits of equal
 * width, and key caps with their separators. Time moves through the fixture's clock, and platform
 * and theme mode are switched through the global theme. Most checks compare texts or sizes; the
 * last one grabs the painted widget and reads its pixels.
 */
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>

#include "vorn-widgets/i18n/i18n.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/typography/formatted.hpp"
#include "vorn-widgets/typography/inline.hpp"

using namespace vorn_widgets;
using namespace std::chrono_literals;

namespace {
class Typography : public test::KitTest {};
using V = std::vector<std::string>;

TEST_F(Typography, RelativeTimeRefreshesEveryThirtySeconds) {
    clock_.set_wall(std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)));
    // The moment is 40 s old at the start, so 29 s later it is 69 s old. The text stays "just now"
    // even then, because the refresh is due 30 s after the widget was made.
    auto at = clock_.wall() - 40s;
    auto widget = std::make_unique<typography::RelativeTime>("when-1", at);
    EXPECT_EQ(widget->objectName(), "when-1");
    EXPECT_EQ(widget->text(), "just now");
    advance(29s);
    EXPECT_EQ(widget->text(), "just now");
    advance(1s);  // 70 s after the moment
    EXPECT_EQ(widget->text(), "1 minute ago");
    EXPECT_EQ(widget->accessibleName(), "1 minute ago");
    widget.reset();
    advance(60s);  // the refresh ends with the widget
    // Nothing may still wait on the clock, or a later refresh would reach a deleted widget.
    EXPECT_EQ(clock_.waiting(), 0u);

    typography::RelativeTime ahead("when-2", clock_.wall() + 1h);
    EXPECT_EQ(ahead.text(), "in 1 hour");
}

TEST_F(Typography, TabularFiguresGiveEveryDigitTheSameCell) {
    QFont font("Inter");
    font.setPixelSize(14);
    // The two texts differ in their digits alone. With proportional figures a 1 is often narrower
    // than an 8, and a changing time would shift the text after it.
    EXPECT_DOUBLE_EQ(typography::tabular_width(font, "11 minutes"),
                     typography::tabular_width(font, "88 minutes"));
}

TEST_F(Typography, KeyCombinationsAsCaps) {
    // A hyphen joins the keys of one chord and a space separates chords. "secondary" reads as Ctrl
    // here, and the separators are listed among the texts.
    EXPECT_EQ(typography::KbdCombo("secondary-shift-p").texts(), (V{"Ctrl", "+", "Shift", "+", "P"}));
    EXPECT_EQ(typography::KbdCombo("ctrl-k ctrl-s").texts(), (V{"Ctrl", "+", "K", " ", "Ctrl", "+", "S"}));
    EXPECT_TRUE(typography::KbdCombo("").texts().empty());
    theme::Theme::global().platform = theme::Platform::Mac;
    // On the Mac the keys show as symbols with no "+" between them.
    EXPECT_EQ(typography::KbdCombo("alt-enter").texts(), (V{"⌥", "↩"}));
    theme::Theme::global().platform = theme::Platform::Linux;
    typography::KbdCombo combo("ctrl-k ctrl-s");
    // Chords are numbered from 0, so this is the second one.
    ASSERT_NE(vorn_qt::testing::find_by_id(&combo, "chord[1]"), nullptr);
}

TEST_F(Typography, KeyCapsKeepTheirPaddingAndTheirMinimumWidth) {
    typography::Kbd wide("Backspace"), narrow("P");
    // Measured with the font the caps are expected to use; another size or weight would give
    // another advance.
    QFont font("Inter");
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    const qreal advance = QFontMetricsF(font).horizontalAdvance("Backspace");
    // 4 px padding and a 1 px border on either side of the caption.
    EXPECT_EQ(wide.sizeHint().width(), static_cast<int>(std::ceil(advance + 10)));
    // The result is 19.8, rounded up to 20; a single P with its padding and border needs less, so
    // the minimum decides.
    EXPECT_EQ(narrow.sizeHint().width(), 20);  // 1.8 × 11 px
}

TEST_F(Typography, SeparatorsFollowTheTheme) {
    typography::KbdCombo combo("ctrl-k");
    QFont large = combo.font();
    large.setPixelSize(48);  // strokes wide enough for fully covered pixels
    combo.setFont(large);
    combo.adjustSize();
    auto* plus = combo.findChild<QLabel*>();
    ASSERT_NE(plus, nullptr);
    // The pixel of the "+" that stands out most from the corner's background is the glyph's colour.
    auto ink = [&] {
        // Each call grabs the widget anew, so the second check sees the colours painted after the
        // mode switch. The background comes from the same image, which lets the search work in
        // light and dark alike.
        QImage image = combo.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect at = plus->geometry();
        const QColor bg = image.pixelColor(0, 0);
        QColor best = bg;
        // Starting below zero makes the first pixel count even when it equals the background.
        int most = -1;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int d = std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) +
                              std::abs(c.blue() - bg.blue());
                if (d > most) most = d, best = c;
            }
        return best;
    };
    auto near = [](QColor a, QColor b) {
        // The three channel differences together must stay under 24, which leaves room for small
        // rounding in the painted colour.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               24;
    };
    EXPECT_TRUE(near(ink(), theme::Palette::light().fg_subtle.qcolor()));
    theme::Theme::global().set_mode_now(theme::ThemeMode::Dark);
    EXPECT_TRUE(near(ink(), theme::Palette::dark().fg_subtle.qcolor()));
}

}  // namespace
