/*
 * Checks the pixel size, text and accessible name of emoji labels. The fixture supplies the
 * started kit, since building a label reads the global theme.
 */
#include "vorn-widgets/typography/emoji.hpp"

#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::typography::emoji {
namespace {

class EmojiTest : public test::KitTest {};

TEST_F(EmojiTest, theGlyphTakesItsTextStepTimesTheTextScale) {
    struct Case {
        TextSize size;
        float scale;
        int px;
    };
    for (const Case& c : {Case{TextSize::XXSmall, 1.0f, 11}, Case{TextSize::Base, 1.0f, 16},
                          Case{TextSize::Huge, 1.0f, 32}, Case{TextSize::Large, 1.5f, 30}}) {
        // Set before the label is built, because the constructor reads the scale. `Large` is 20
        // pixels, so 20 × 1.5 = 30.
        theme::Theme::global().text_scale = c.scale;
        Emoji e(QString::fromUtf8("😀"), c.size);
        EXPECT_EQ(e.font().pixelSize(), c.px) << c.px;
        EXPECT_EQ(e.text(), QString::fromUtf8("😀"));
    }
}

TEST_F(EmojiTest, aNewSizeChangesTheFontAndTheScreenReaderHearsTheGlyph) {
    Emoji e(QString::fromUtf8("🎉"), TextSize::Small);
    // Taken before the resize, as the hint follows the current font.
    const int small = e.sizeHint().height();
    e.set_size(TextSize::Huge);
    EXPECT_EQ(e.font().pixelSize(), 32);
    EXPECT_GT(e.sizeHint().height(), small);
    EXPECT_EQ(e.accessibleName(), QString::fromUtf8("🎉"));
}

}  // namespace
}  // namespace vorn_widgets::typography::emoji
