/*
 * Tests the figures in two ways: the phase arithmetic through a Spinner under a clock moved by
 * hand, and the drawing by painting straight into an image without a widget. The image tests
 * compare whole frames or look for untouched pixels, so they hold for any figure shape.
 */
#include "vorn-widgets/motion/spinner.hpp"

#include <QImage>
#include <QPainter>

#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::motion {
namespace {

using namespace std::chrono_literals;

class SpinnerTest : public test::KitTest {
  protected:
    static QImage frame(SpinnerKind kind, float t) {
        QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents; without the fill two equal figures could compare as
        // different.
        img.fill(Qt::transparent);
        QPainter p(&img);
        paint_spinner(p, QRectF(0, 0, 32, 32), kind, t, theme::Theme::global().palette.fg);
        return img;
    }
};

TEST_F(SpinnerTest, eachFigureLoopsOverItsOwnPeriod) {
    struct Case {
        SpinnerKind kind;
        int period_ms;
    };
    for (const Case& c :
         {Case{SpinnerKind::Ring, 900}, Case{SpinnerKind::Dots, 1200}, Case{SpinnerKind::Bars, 1000},
          Case{SpinnerKind::Pulse, 1400}, Case{SpinnerKind::Orbit, 1100}, Case{SpinnerKind::Bounce, 1200}}) {
        EXPECT_EQ(spinner_period(c.kind).count(), c.period_ms);
        Spinner s("spinner", c.kind);
        // The phase counts from construction, so half a period later it is 0.5, and after the
        // other half the remainder brings it back to 0.
        advance(std::chrono::milliseconds(c.period_ms / 2));
        EXPECT_NEAR(s.phase(), 0.5f, 1e-4) << c.period_ms;
        advance(std::chrono::milliseconds(c.period_ms / 2));
        EXPECT_NEAR(s.phase(), 0.0f, 1e-4) << c.period_ms;
        // Every figure moves between phases.
        EXPECT_NE(frame(c.kind, 0.1f), frame(c.kind, 0.6f)) << c.period_ms;
    }
}

TEST_F(SpinnerTest, underReducedMotionTheFigureStandsStillAndAsksForNoFrames) {
    theme::Theme::global().reduced_motion = true;
    Spinner s("spinner", SpinnerKind::Ring, SpinnerSize::XXLarge);
    s.show();
    EXPECT_EQ(clock_.waiting(), 0u);
    // Half of the ring's 900 ms period, where a moving figure would be at 0.5 instead of 0.3.
    advance(450ms);
    EXPECT_FLOAT_EQ(s.phase(), Spinner::still_phase);
}

TEST_F(SpinnerTest, theSideFollowsTheSizeStepAndTheTextScale) {
    theme::Theme::global().text_scale = 1.5f;
    // 16 × 1.5 = 24 and 12 × 1.5 = 18.
    EXPECT_EQ(Spinner("s", SpinnerKind::Dots, SpinnerSize::Medium).sizeHint(), QSize(24, 24));
    EXPECT_EQ(Spinner("s", SpinnerKind::Dots, SpinnerSize::XSmall).sizeHint(), QSize(18, 18));
}

TEST_F(SpinnerTest, aSqueezedBoxDrawsTheFigureCentredOnItsShorterSide) {
    QImage img(40, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // In a 40 by 20 box the figure's square spans x from 10 to 30, so columns 2 and 37 must stay
    // transparent.
    paint_spinner(p, QRectF(0, 0, 40, 20), SpinnerKind::Orbit, 0.0f, theme::Theme::global().palette.fg);
    // The painter has to finish with the image before its pixels are read.
    p.end();
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(qAlpha(img.pixel(2, y)), 0);  // nothing left of the centred 20 px square
        EXPECT_EQ(qAlpha(img.pixel(37, y)), 0);
    }
}

}  // namespace
}  // namespace vorn_widgets::motion
