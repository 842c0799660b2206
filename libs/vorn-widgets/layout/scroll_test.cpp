/*
 * Checks the scrolling container at two levels. The geometry tests call the pure functions with
 * plain numbers, where the signs and limits are easiest to follow. The fixture tests build real
 * areas, send them synthetic mouse, wheel and hover events, and read back the offset, the bar's
 * opacity and the log. Time is stepped by hand with `advance`, so the fade is checked at exact
 * moments. Offsets are negative throughout, so the end of the content is at minus the largest
 * offset.
 */
#include "vorn-widgets/layout/scroll.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <memory>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/layout/scroll_aids.hpp"

namespace vorn_widgets::layout::scroll {
namespace {

using namespace std::chrono_literals;
using vorn_qt::testing::find_by_id;
using vorn_qt::testing::logged;

// The thumb takes the visible share of the track: v 100 with m 100 shows half the content, giving
// 50. With m 100000 the share would be about 0.1 px, so the 24 px minimum applies. A 20 px track
// is shorter than that minimum, so the track's length wins and no travel is left.
TEST(ScrollGeometry, ThumbIsProportionalButNeverShorterThan24PxNorLongerThanTheTrack) {
    struct Case {
        qreal v, m, length;
    } cases[] = {{100, 100, 50}, {100, 0, 100}, {100, 100000, 24}, {20, 500, 20}};
    for (auto c : cases) {
        const Thumb t = thumb_of(c.v, c.m);
        EXPECT_DOUBLE_EQ(t.length, c.length) << c.v << " " << c.m;
        EXPECT_DOUBLE_EQ(t.travel, c.v - c.length);
    }
}

TEST(ScrollGeometry, ThumbDragKeepsTheGrabPointAndPinsTheOffsetAtBothEnds) {
    // travel 50, extent 100, the thumb grabbed 10 px into the track at position 20
    EXPECT_DOUBLE_EQ(drag_offset(20, 10, 10, 50, 100), -40);
    // The thumb's start becomes 20 + 35 - 10 = 45, which is 90% of the travel of 50, so the offset
    // is 90% of the extent of 100, negated.
    EXPECT_DOUBLE_EQ(drag_offset(20, 35, 10, 50, 100), -90);
    EXPECT_DOUBLE_EQ(drag_offset(20, -500, 10, 50, 100), 0);
    EXPECT_DOUBLE_EQ(drag_offset(20, 500, 10, 50, 100), -100);
}

TEST(ScrollGeometry, AThumbAsLongAsItsTrackGivesOffsetZeroNotNaN) {
    // Mapping the thumb to an offset divides by the travel, so zero travel with zero extent would
    // give 0/0. A negative travel has to take the same way out.
    for (qreal travel : {0.0, -3.0}) {
        const qreal o = drag_offset(0, 5, 5, travel, 0);
        EXPECT_FALSE(std::isnan(o));
        EXPECT_EQ(o, 0);
    }
}

TEST(ScrollGeometry, RevealBringsAnItemsStartOrEndIntoTheViewport) {
    struct Case {
        qreal is, ie, delta;
    } cases[] = {
        {-30, -10, 30},   // above: its start to the viewport's start
        {120, 140, -40},  // below: its end to the viewport's end
        {10, 90, 0},      // inside
        {50, 300, -50},   // longer than the viewport: aligned at its start
    };
    // In the last case, bringing the end at 300 up to 100 would take -200 and push the start to
    // -150. The move is therefore limited to -50, where the start meets the viewport's start.
    for (auto c : cases) EXPECT_DOUBLE_EQ(reveal_delta(0, 100, c.is, c.ie), c.delta) << c.is;
}

// Areas are 200 by 100, so a content height of 1000 leaves plenty to scroll and a height of 50
// leaves nothing.
class ScrollAreaTest : public test::KitTest {
  protected:
    // The widget has no parent yet; the area it is handed to holds it as the scrolled widget. A
    // width of 0 sets no minimum, so the content asks for no horizontal range.
    static QWidget* tall(int h, int w = 0) {
        auto* c = new QWidget;
        c->setMinimumHeight(h);
        if (w) c->setMinimumWidth(w);
        return c;
    }
    std::unique_ptr<ScrollArea> area(int content_h, Axes axes = Axes::Vertical, int content_w = 0) {
        auto a = std::make_unique<ScrollArea>("panel", tall(content_h, content_w), axes);
        a->resize(200, 100);
        a->show();
        // The offscreen platform enters a shown window; the pointer is elsewhere.
        QApplication::processEvents();
        // Hovering holds the bars at full opacity, so an area still counted as hovered would fail
        // every check that expects them faded or not yet shown.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(a.get(), &leave);
        return a;
    }
    // Serves for presses, moves and releases. The buttons of a mouse event are those still down
    // after it, hence none for a release.
    static void press(QWidget* w, QEvent::Type type, QPointF at) {
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Only the angle delta is filled in, with 120 for one notch of a common wheel. The result is
    // the event's accepted flag, which tells whether the turn was taken.
    static bool wheel(QWidget* w, QPoint delta) {
        QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), delta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        return e.isAccepted();
    }
};

TEST_F(ScrollAreaTest, BarsHoldForPointNineSecondsThenFadeOverPointThreeTwo) {
    auto a = area(1000);
    auto* bar = static_cast<Scrollbar*>(find_by_id(a.get(), "scrollbar-y"));
    EXPECT_EQ(bar->opacity(), 0) << "a new area shows no bar before it scrolls";
    // The scroll itself starts the hold. Counted from here, the opacity is still 1 at 900 ms, 1 -
    // 160/320 = 0.5 at 1060 ms, and 0 at 1220 ms.
    a->set_offset({0, -50});
    EXPECT_EQ(a->offset().y(), -50);
    EXPECT_EQ(bar->opacity(), 1);
    advance(900ms);
    EXPECT_EQ(bar->opacity(), 1);
    advance(160ms);
    EXPECT_NEAR(bar->opacity(), 0.5, 1e-3);
    advance(160ms);
    EXPECT_EQ(bar->opacity(), 0);
    EXPECT_FALSE(bar->shown());
}

TEST_F(ScrollAreaTest, WithReducedMotionBarsVanishOneMillisecondAfterTheHold) {
    theme::Theme::global().reduced_motion = true;
    auto a = area(1000);
    auto* bar = static_cast<Scrollbar*>(find_by_id(a.get(), "scrollbar-y"));
    a->set_offset({0, -10});
    advance(900ms);
    EXPECT_EQ(bar->opacity(), 1);
    // With the usual 320 ms fade the opacity would still be about 0.997 here; the shortened fade
    // is already over.
    advance(1ms);
    EXPECT_EQ(bar->opacity(), 0);
}

TEST_F(ScrollAreaTest, ContentThatFitsShowsNoBarEvenWhileHovered) {
    auto a = area(50);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(a.get(), &enter);
    EXPECT_TRUE(a->activity().hovered);
    auto* bar = static_cast<Scrollbar*>(find_by_id(a.get(), "scrollbar-y"));
    // Opacity and visibility are separate questions: hovering alone gives opacity 1, while `shown`
    // also needs something to scroll.
    EXPECT_EQ(bar->opacity(), 1);
    EXPECT_FALSE(bar->shown());
}

TEST_F(ScrollAreaTest, VerticalAreasHaveNoHorizontalBarNorHorizontalRange) {
    // The content is at least 800 wide in an area of 200, so the zero horizontal range comes from
    // the chosen axes and not from content that happens to fit.
    auto a = area(1000, Axes::Vertical, 800);
    EXPECT_EQ(a->findChild<Scrollbar*>("scrollbar-x"), nullptr);
    EXPECT_EQ(a->max_offset().x(), 0);
    auto both = area(1000, Axes::Both, 800);
    EXPECT_NE(both->findChild<Scrollbar*>("scrollbar-x"), nullptr);
    EXPECT_GT(both->max_offset().x(), 0);
}

// A wheel the area does not take is ignored, and Qt hands an ignored wheel from the window system on to the
// enclosing widgets (an outer scroll area).
TEST_F(ScrollAreaTest, AWheelStopsAtAnAreaThatCanScrollOnItsAxisEvenAtItsEnd) {
    struct Case {
        int content_h;
        QPoint delta;
        bool at_end;
        bool taken;
    } cases[] = {
        {1000, {0, -120}, false, true},   // can scroll: it takes the turn
        {1000, {0, -120}, true, true},    // at its end it still takes it
        {50, {0, -120}, false, false},    // cannot scroll vertically: passed on
        {1000, {-120, 0}, false, false},  // horizontal turn over a vertical-only area: passed on
    };
    for (const auto& c : cases) {
        auto a = area(c.content_h);
        // The largest offset is a positive distance and has to be negated to reach the end.
        if (c.at_end) a->set_offset({0, -a->max_offset().y()});
        const QPointF before = a->offset();
        EXPECT_EQ(wheel(a->body()->viewport(), c.delta), c.taken) << c.content_h << " " << c.delta.x();
        // The offset is compared only for turns that were passed on. A taken turn moves the
        // content in one case and not at the end, so movement is checked separately below.
        if (!c.taken) {
            EXPECT_EQ(a->offset(), before);
        }
    }
    auto done = area(1000);
    wheel(done->body()->viewport(), {0, -120});
    EXPECT_LT(done->offset().y(), 0) << "the body scrolls itself";
}

TEST_F(ScrollAreaTest, DraggingTheThumbPastEitherEndPinsTheOffset) {
    auto a = area(1000);
    auto* bar = static_cast<Scrollbar*>(find_by_id(a.get(), "scrollbar-y"));
    // Moving by 1 px counts as activity and brings the bar up; a fresh area has opacity 0 and so
    // no thumb to grab.
    a->set_offset({0, -1});
    ASSERT_TRUE(bar->shown());
    const QPointF grab = bar->thumb_rect().center();
    press(bar, QEvent::MouseButtonPress, grab);
    // This move repeats the press position, so the drag's reference point is the thumb's centre
    // before the large jumps. Those go 5000 px either way, far beyond the track.
    press(bar, QEvent::MouseMove, grab);
    press(bar, QEvent::MouseMove, grab + QPointF(0, 5000));
    EXPECT_EQ(a->offset().y(), -a->max_offset().y());
    press(bar, QEvent::MouseMove, grab - QPointF(0, 5000));
    EXPECT_EQ(a->offset().y(), 0);
    press(bar, QEvent::MouseButtonRelease, grab);
    // A live drag would turn these 40 px into a negative offset, so staying at 0 shows that the
    // release cleared it.
    press(bar, QEvent::MouseMove, grab + QPointF(0, 40));
    EXPECT_EQ(a->offset().y(), 0) << "the drag ended with the release";
}

TEST_F(ScrollAreaTest, APressOnTheTrackOutsideTheThumbDoesNotPage) {
    auto a = area(1000);
    auto* bar = static_cast<Scrollbar*>(find_by_id(a.get(), "scrollbar-y"));
    a->set_offset({0, -1});
    // About a tenth of the content is visible, which would make a 10 px thumb, so it has the
    // minimum length of 24 and sits near the top. A press at 95 therefore lands on bare track.
    press(bar, QEvent::MouseButtonPress, {6, 95});
    press(bar, QEvent::MouseMove, {6, 99});
    EXPECT_EQ(a->offset().y(), -1);
}

TEST_F(ScrollAreaTest, AFocusedItemIsRevealedOncePerGainOfFocus) {
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    auto* first = new QPushButton("first");
    col->addWidget(first);
    col->addSpacing(400);
    auto* far = new QPushButton("far");
    col->addWidget(far);
    ScrollArea a("panel", content);
    a.resize(200, 100);
    a.show();
    new RevealOnFocus(far, &a, Axis::Vertical);
    new RevealOnFocus(first, &a, Axis::Vertical);
    far->setFocus();
    QApplication::processEvents();
    EXPECT_LT(a.offset().y(), 0);
    // The button's geometry is in content coordinates; adding the negative offset turns it into
    // viewport coordinates.
    const QRect shown = far->geometry().translated(a.offset().toPoint());
    EXPECT_LE(shown.bottom(), a.body()->viewport()->height());
    // The body watches focus as well as the filter installed above, yet one line is expected: once
    // either has scrolled, the other finds the item in view and moves nothing, and a reveal
    // without movement is not logged.
    EXPECT_EQ(logged("scroll: a focused stop came into view", "vorn_widgets::layout::scroll").size(), 1u);
    first->setFocus();
    QApplication::processEvents();
    // The reveal moves no further than needed, so it stops at the button's start instead of offset
    // 0 and leaves the margin above it scrolled out.
    EXPECT_EQ(a.offset().y(), -first->y()) << "its start comes to the viewport's start";
    EXPECT_EQ(logged("scroll: a focused stop came into view").size(), 2u);
    far->setFocus();
    QApplication::processEvents();
    // Qt sends no focus event to a widget that already has the focus. The three lines come from
    // the gains by `far`, `first` and `far` again.
    far->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(logged("scroll: a focused stop came into view").size(), 3u) << "focus kept is not a new gain";
}

TEST_F(ScrollAreaTest, AnyStopInsideThatGainsTheKeyboardComesIntoViewAndAPressLeavesItWhereItWas) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* outside = new QPushButton("outside");
    column->addWidget(outside);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->addSpacing(400);
    auto* far = new QPushButton("far");
    col->addWidget(far);
    auto* a = new ScrollArea("panel", content);
    a->setFixedSize(200, 100);
    column->addWidget(a);
    window.show();
    // No `RevealOnFocus` is installed in this test, so the scroll has to come from the body's own
    // focus watch.
    far->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QRect shown = far->geometry().translated(a->offset().toPoint());
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), a->body()->viewport()->height());
    EXPECT_EQ(logged("scroll: a focused stop came into view", "vorn_widgets::layout::scroll").size(), 1u);
    // A press on the content beside the stops gives the area no focus.
    outside->setFocus();
    // The point lies in the 400 px spacing above the button, so no focusable widget is under it.
    press(content, QEvent::MouseButtonPress, {5, 5});
    press(content, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_EQ(QApplication::focusWidget(), outside);
}

TEST_F(ScrollAreaTest, ShadowsShowWhereContentContinues) {
    auto a = area(1000);
    a->set_shadow(true);
    auto* shadow = a->findChild<scroll_aids::ScrollShadow*>();
    ASSERT_NE(shadow, nullptr);
    EXPECT_FALSE(shadow->top_shown());
    EXPECT_TRUE(shadow->bottom_shown());
    a->set_offset({0, -a->max_offset().y()});
    EXPECT_TRUE(shadow->top_shown());
    EXPECT_FALSE(shadow->bottom_shown());
    auto fits = area(50);
    // With no range the bar's value and maximum are both 0, so neither comparison finds hidden
    // content.
    fits->set_shadow(true);
    auto* none = fits->findChild<scroll_aids::ScrollShadow*>();
    EXPECT_FALSE(none->top_shown() || none->bottom_shown());
}

}  // namespace
}  // namespace vorn_widgets::layout::scroll
