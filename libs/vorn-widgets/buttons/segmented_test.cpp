// The segmented control: what a click reports, the thumb's spring on the virtual clock, the compact form
// when the labels do not fit and focus moving through the segments.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "vorn-widgets/buttons/segmented.hpp"
#include "vorn-widgets/kit_test.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::buttons;
using namespace std::chrono_literals;
using Icon = primitives::IconName;

namespace {
// The base fixture provides the clock that `advance` moves, so the slide can be tested to the
// millisecond without waiting for it.
class Segments : public test::KitTest {};

// A control of three segments in a window of `width`, shown.
struct Shown {
    // Held by value, the window owns the layout and the control as Qt children, so `control` stays
    // valid for as long as this object lives.
    QWidget window;
    SegmentedControl* control;
    // With `icons` false only the first segment lacks an icon, which is enough to rule out the
    // compact form for the whole control.
    explicit Shown(int width, bool icons = true) {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        control = new SegmentedControl("doc-nav-view", &window);
        control->add_segment("outline", "Outline", icons ? std::optional(Icon::List) : std::nullopt);
        control->add_segment("pages", "Pages", Icon::File);
        control->add_segment("marks", "Bookmarks", Icon::Bookmark);
        column->addWidget(control);
        window.resize(width, 60);
        window.show();
        // Lets the pending show and layout events run, so the segments have their final geometry
        // before a test reads it.
        QApplication::processEvents();
    }
};

TEST_F(Segments, ClicksReportOtherSegmentsOnly) {
    Shown s(400);
    s.control->set_selected("outline");
    QSignalSpy changes(s.control, &SegmentedControl::changed);
    QTest::mouseClick(s.control->segment(0), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 0) << "the selected segment does nothing";
    QTest::mouseClick(s.control->segment(2), Qt::LeftButton);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toString(), "marks");
    EXPECT_EQ(vorn_qt::testing::logged("segmented control: marks", "vorn_widgets::buttons::segmented").size(),
              1u);
    // The earlier click on the selected segment must not have left a log line either.
    EXPECT_EQ(vorn_qt::testing::logged("segmented control: outline").size(), 0u);
    EXPECT_EQ(s.control->selected(), "outline") << "the owner decides";

    // A key that no segment has leaves nothing selected, so the next click on "outline" counts as
    // a change again and brings the signals to two.
    s.control->set_selected("nothing");
    EXPECT_FALSE(s.control->thumb().has_value()) << "no key matches: no thumb";
    QTest::mouseClick(s.control->segment(0), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(Segments, TheThumbSpringsToTheNewSegment) {
    Shown s(400);
    s.control->set_selected("outline");
    const auto first = s.control->segment(0)->geometry(), last = s.control->segment(2)->geometry();
    // The first selection has nothing to slide from, so the thumb is in place although the clock
    // has not moved.
    ASSERT_EQ(s.control->thumb(), std::make_pair(qreal(first.x()), qreal(first.width())));
    s.control->set_selected("marks");
    EXPECT_EQ(s.control->thumb()->first, first.x()) << "the slide starts at the old segment";
    // The largest left edge seen on the way, since the settled position alone would not reveal an
    // overshoot.
    qreal furthest = 0;
    // Thirty-two steps of 10 ms make exactly 320 ms, so the reading after the loop is that of a
    // finished slide.
    for (int ms = 0; ms < 320; ms += 10) {
        advance(10ms);
        furthest = std::max(furthest, s.control->thumb()->first);
    }
    EXPECT_GT(furthest, last.x()) << "the spring overshoots before it settles";
    EXPECT_EQ(s.control->thumb(), std::make_pair(qreal(last.x()), qreal(last.width())));

    // With reduced motion a single millisecond is enough for the thumb to be at its new place with
    // its new width.
    theme::Theme::global().reduced_motion = true;
    s.control->set_selected("pages");
    advance(1ms);
    const auto mid = s.control->segment(1)->geometry();
    EXPECT_EQ(s.control->thumb(), std::make_pair(qreal(mid.x()), qreal(mid.width())));
}

TEST_F(Segments, NarrowSpaceShowsIconsWithTooltipsWhenEverySegmentHasOne) {
    Shown wide(400), narrow(120), textual(120, false);
    for (auto* shown : {&wide, &narrow, &textual}) shown->control->set_selected("pages");
    EXPECT_FALSE(wide.control->compact());
    EXPECT_TRUE(wide.control->segment(1)->toolTip().isEmpty());
    EXPECT_TRUE(narrow.control->compact());
    EXPECT_EQ(narrow.control->segment(2)->toolTip(), "Bookmarks");
    // This comes to 30 px: the Small side padding of 8 plus 1 on either side, and 12 for the icon
    // that remains once the label is gone.
    EXPECT_EQ(narrow.control->segment(2)->sizeHint().width(), 2 * (8 + 1) + 12);
    EXPECT_FALSE(textual.control->compact()) << "a segment without an icon keeps the labels";
    auto* strip = textual.control->findChild<QScrollArea*>("strip");
    ASSERT_NE(strip, nullptr);
    // A scroll bar with nothing to scroll has a maximum of 0, so a positive one means the segments
    // are wider than the viewport.
    EXPECT_GT(strip->horizontalScrollBar()->maximum(), 0) << "the strip scrolls instead";
}

// A short and a long label in a strip that holds both at their natural widths but not twice the longer:
// each keeps its whole label and takes an equal part of the room left over; a strip too narrow for both
// narrows each in proportion to its width.
TEST_F(Segments, SegmentsGrowFromTheirNaturalWidthsSoEveryLabelStaysWhole) {
    // In both pairs the second label is the longer one; the ASSERT_LT below confirms this before
    // the width checks rely on it.
    for (const auto& [open, resolved] :
         {std::pair{"Open 3", "Resolved 10"}, std::pair{"未解决 3", "已解决 10"}}) {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* control = new SegmentedControl("filter", &window);
        control->add_segment("open", open);
        control->add_segment("resolved", resolved);
        control->set_selected("open");
        column->addWidget(control);
        const qreal short_w = control->segment(0)->natural_width(),
                    long_w = control->segment(1)->natural_width();
        ASSERT_LT(short_w, long_w) << resolved;
        const int frame = 2 * 3;
        // With natural widths of 60 and 90, for example, the window is 166 px wide and leaves 160
        // for the segments. Halving that would give the long label 80, too little; growing each by
        // 5 gives 65 and 95.
        window.resize(static_cast<int>(short_w + long_w) + frame + 10, 60);
        window.show();
        QApplication::processEvents();
        const int first = control->segment(0)->width(), second = control->segment(1)->width();
        EXPECT_GE(second, long_w) << resolved << " keeps its whole label";
        // Equal shares cancel out in the difference, so it must match that of the size hints, give
        // or take 1 px for rounding to whole pixels.
        EXPECT_NEAR(second - first,
                    control->segment(1)->sizeHint().width() - control->segment(0)->sizeHint().width(), 1)
            << "the spare room is shared equally";
        EXPECT_EQ(control->segment(1)->x(), first);

        // Now there is room for half the widths only: 60 and 90 would have to share 75, which in
        // proportion is 30 and 45, still a ratio of 1.5.
        window.resize(static_cast<int>((short_w + long_w) / 2) + frame, 60);
        QApplication::processEvents();
        EXPECT_NEAR(static_cast<qreal>(control->segment(1)->width()) / control->segment(0)->width(),
                    control->segment(1)->sizeHint().width() / qreal(control->segment(0)->sizeHint().width()),
                    0.05)
            << "a shortfall is shared by width";
    }
}

TEST_F(Segments, EverySegmentIsATabStopThatScrollsIntoView) {
    Shown s(110, false);
    // A widget has keyboard focus only while its window is active, so the window is activated
    // first and the focus is waited for.
    QApplication::setActiveWindow(&s.window);
    s.control->segment(0)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(wait_until([&] { return s.control->segment(0)->hasFocus(); }));
    QTest::keyClick(s.control->segment(0), Qt::Key_Tab);
    // Sent to whichever widget the first Tab reached. Landing on segment 2 after two Tabs shows
    // that segment 1 was a stop of its own.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(s.control->segment(2)->hasFocus());
    EXPECT_EQ(
        vorn_qt::testing::logged("scroll: a focused stop came into view", "vorn_widgets::layout::scroll")
            .size(),
        1u);
    QSignalSpy changes(s.control, &SegmentedControl::changed);
    // Nothing has been selected in this control, so pressing Space on the focused segment reports
    // a change.
    QTest::keyClick(s.control->segment(2), Qt::Key_Space);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(Segments, AFocusedSegmentWiderThanTheStripComesToItsStart) {
    Shown s(40, false);
    auto* strip = s.control->findChild<QScrollArea*>("strip");
    ASSERT_NE(strip, nullptr);
    SegmentButton* second = s.control->segment(1);
    // The test means something only if the segment cannot fit in the viewport as a whole.
    ASSERT_GT(second->width(), strip->viewport()->width());
    QApplication::setActiveWindow(&s.window);
    s.control->segment(0)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(wait_until([&] { return s.control->segment(0)->hasFocus(); }));
    QTest::keyClick(s.control->segment(0), Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    // The scroll value equals the segment's x when its left edge lies exactly at the left edge of
    // the viewport.
    EXPECT_EQ(strip->horizontalScrollBar()->value(), second->x()) << "its start, not its middle";
    // Back to the first: it comes into view from the left, also at its start.
    s.control->segment(0)->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
}

TEST_F(Segments, PressingASegmentLeavesKeyboardFocusWhereItWas) {
    Shown s(400);
    auto* edit = new QLineEdit(&s.window);
    edit->move(0, 40);
    // A child created after its window was shown stays hidden until it is shown itself, and a
    // hidden field could not take the focus.
    edit->show();
    QApplication::setActiveWindow(&s.window);
    edit->setFocus();
    ASSERT_TRUE(wait_until([&] { return edit->hasFocus(); }));
    QTest::mouseClick(s.control->segment(1), Qt::LeftButton);
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(Segments, SegmentsReadAsRadioButtons) {
    SegmentedControl control("c");
    control.add_segment("all", "");
    control.add_segment("range", "Page range");
    control.set_selected("all");
    // Qt keeps the returned interface in its own cache, so the test must not delete it.
    auto* a = QAccessible::queryAccessibleInterface(control.segment(0));
    EXPECT_EQ(a->role(), QAccessible::RadioButton);
    EXPECT_EQ(a->text(QAccessible::Name), "all") << "an empty label falls back to the key";
    EXPECT_TRUE(a->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(control.segment(1))->state().checked);
}

}  // namespace
