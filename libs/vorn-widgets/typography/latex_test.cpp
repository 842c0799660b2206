/*
 * Runs the formula widget against the real typesetting and checks its blank, ready and failed
 * appearances. settle() keeps painting the widget until poll() has left Pending; the tests then
 * read the size hint, the held asset's count or the labels of the error view. The last test looks
 * only at the request.
 */
#include "vorn-widgets/typography/latex.hpp"

#include <QLabel>

#include <chrono>

#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::typography::math {
namespace {

class LatexTest : public test::KitTest {
  protected:
    // Shows the formula and waits, with the event loop running, until its typesetting has ended.
    void settle(Latex& latex) {
        latex.show();
        ASSERT_TRUE(wait_until(
            [&] {
                // Each turn asks for a paint, and paintEvent polls; without it state() would keep
                // its old value.
                latex.update();
                return latex.state() != primitives::HeldPoll::Pending;
            },
            std::chrono::seconds(30)));
    }
};

TEST_F(LatexTest, IsABlankLineWhileTypesettingThenThePicturesSize) {
    Latex latex("formula", "x^2 + \\frac{a}{b}");
    EXPECT_EQ(latex.request().size_centi, 1600u);  // the 16 step at text scale 1
    // The constructor may already find a finished typesetting, so the blank size is checked only
    // while pending.
    if (latex.state() == primitives::HeldPoll::Pending) {
        EXPECT_EQ(latex.sizeHint(), QSize(1, 16));
    }
    settle(latex);
    // A fatal failure inside settle() leaves only settle(), so the state is checked again here.
    ASSERT_EQ(latex.state(), primitives::HeldPoll::Ready);
    EXPECT_GT(latex.sizeHint().width(), 30);
    EXPECT_GT(latex.sizeHint().height(), 16);

    // The same request elsewhere reads the same typesetting.
    Latex twin("other", "x^2 + \\frac{a}{b}");
    EXPECT_EQ(twin.state(), primitives::HeldPoll::Ready);
    // Both widgets hold the one asset, hence a count of two.
    EXPECT_EQ(primitives::held_count("formula", latex.held_source()), 2u);
}

TEST_F(LatexTest, AFormulaThatDoesNotParseShowsItsErrorAboveItsTex) {
    Latex latex("formula", "\\frac{1}{");
    settle(latex);
    ASSERT_EQ(latex.state(), primitives::HeldPoll::Failed);
    auto* error = latex.findChild<QLabel*>("error");
    auto* tex = latex.findChild<QLabel*>("tex");
    ASSERT_NE(error, nullptr);
    ASSERT_NE(tex, nullptr);
    // The text has nine characters, so the parser stopped at its end.
    EXPECT_EQ(error->text(), "Missing close brace at 9");
    EXPECT_EQ(tex->text(), "\\frac{1}{");
    EXPECT_EQ(error->palette().color(QPalette::WindowText), theme::Theme::global().palette.danger.qcolor());
    EXPECT_EQ(tex->font().family(), "JetBrains Mono");
}

// Compares only the colours of the requests; a different colour makes a different key, which is
// what leads to a new typesetting.
TEST_F(LatexTest, ADarkAppearanceTypesetsAgainInTheNewColour) {
    Latex latex("formula", "y");
    const FormulaRequest light = latex.request();
    theme::Theme::global().set_mode_now(theme::ThemeMode::Dark);
    EXPECT_NE(latex.request().colour, light.colour);
}

}  // namespace
}  // namespace vorn_widgets::typography::math
