// The outline: indentation by level, the marker's spring along the rail, clicks and the missing key.
#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/lists/outline.hpp"

using namespace vorn_widgets;
using namespace vorn_widgets::lists::outline;
using namespace std::chrono_literals;
using vorn_platform::logging::Level;
using vorn_qt::testing::logged;
using vorn_qt::testing::was_logged;

namespace {
class OutlineTest : public test::KitTest {};

// A shown window with five headings at levels 1, 2, 3, 1, 2, so the tests can address them by
// index from intro at 0 to notes at 4. The outline is a child of the window and is destroyed with
// it.
struct ShownOutline {
    QWidget window;
    Outline* outline;
    ShownOutline() {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        outline = new Outline("doc-nav-outline", &window);
        outline->set_entries({{"intro", "Introduction", 1},
                              {"scope", "Scope", 2},
                              {"terms", "Terms", 3},
                              {"usage", "Usage", 1},
                              {"notes", "Notes", 2}});
        column->addWidget(outline);
        // The stretch takes the spare height, so the outline is not pulled taller than its rows
        // need.
        column->addStretch(1);
        window.resize(300, 300);
        window.show();
        // Runs the first layout, so row geometry is real before a test reads it.
        QApplication::processEvents();
    }
};

// Uses EXPECT because ASSERT cannot return from a function with a result. With no marker it
// returns an empty rectangle, so the caller's comparison fails instead of dereferencing null.
QRect marker_at(const Outline& o) {
    EXPECT_NE(o.marker(), nullptr);
    return o.marker() ? o.marker()->geometry() : QRect();
}

// The titles start at 12, 28 and 44 px. Comparing with the first row separates the step per level
// from the fixed gap beside the rail.
TEST_F(OutlineTest, EachLevelIndentsItsTitleSixteenPixelsMore) {
    ShownOutline s;
    const qreal flush = s.outline->row(0)->title_left();
    EXPECT_EQ(flush, 12) << "level 1 clears the rail by 12 px";
    EXPECT_EQ(s.outline->row(1)->title_left() - flush, 16);
    EXPECT_EQ(s.outline->row(2)->title_left() - flush, 32) << "level 3 starts 32 px right of level 1";
}

TEST_F(OutlineTest, WithoutAnActiveKeyOnlyTheRailIsDrawn) {
    ShownOutline s;
    EXPECT_EQ(s.outline->marker(), nullptr);
    s.outline->set_active("nowhere");
    EXPECT_EQ(s.outline->marker(), nullptr) << "a key that is not among the entries marks nothing";
    EXPECT_EQ(
        logged("slide doc-nav-outline: no item nowhere among [\"intro\", \"scope\", \"terms\", \"usage\", "
               "\"notes\"]; nothing marked")
            .size(),
        1u);
    // The new width forces another layout and so another tracking pass with the same missing key,
    // which must not be logged again.
    s.window.resize(310, 300);
    QApplication::processEvents();
    s.outline->set_entries({{"intro", "Introduction", 1}, {"usage", "Usage", 1}});
    QApplication::processEvents();
    EXPECT_EQ(vorn_qt::testing::logged("slide doc-nav-outline: no item nowhere among [\"intro\", \"usage\"]; "
                                       "nothing marked")
                  .size(),
              0u)
        << "the missing key is logged once, not at every layout or change of headings";
    // A different missing key is logged afresh, and the line lists the headings as they are now,
    // after the replacement.
    s.outline->set_active("elsewhere");
    EXPECT_EQ(logged("slide doc-nav-outline: no item elsewhere among [\"intro\", \"usage\"]; nothing marked")
                  .size(),
              1u)
        << "another missing key is logged";
}

TEST_F(OutlineTest, TheMarkerSpringsFromTheFirstToTheFifthHeadingAndOvershoots) {
    ShownOutline s;
    s.outline->set_active("intro");
    // Longer than the 320 ms slide, so the marker rests on the first row before its position is
    // compared exactly.
    advance(400ms);
    const QRect first = s.outline->row(0)->geometry(), fifth = s.outline->row(4)->geometry();
    EXPECT_EQ(marker_at(*s.outline), QRect(0, first.y(), 2, first.height()));
    const QString before = s.outline->marker()->objectName();

    s.outline->set_active("notes");
    EXPECT_NE(s.outline->marker()->objectName(), before) << "every move is a fresh marker id";
    // The overshoot is brief and gone by the end, so the lowest point is collected over 20 steps
    // of 16 ms, the full 320 ms of the slide.
    int furthest = 0;
    for (int ms = 0; ms < 320; ms += 16) {
        advance(16ms);
        furthest = std::max(furthest, marker_at(*s.outline).y());
    }
    EXPECT_GT(furthest, fifth.y()) << "the spring overshoots before it settles";
    // Leaves the spring time to finish, after which the marker must match the fifth row exactly,
    // with no remainder of the overshoot.
    advance(100ms);
    EXPECT_EQ(marker_at(*s.outline), QRect(0, fifth.y(), 2, fifth.height()));
    EXPECT_TRUE(s.outline->row(4)->active());
    EXPECT_FALSE(s.outline->row(0)->active());
}

TEST_F(OutlineTest, UnderReducedMotionTheMarkerJumpsWithinAMillisecond) {
    ShownOutline s;
    s.outline->set_active("intro");
    advance(400ms);
    // Switched on only after the first placement has settled, so the move to usage is the one it
    // affects and the marker has a real distance to cover.
    theme::Theme::global().reduced_motion = true;
    s.outline->set_active("usage");
    advance(1ms);
    const QRect usage = s.outline->row(3)->geometry();
    EXPECT_EQ(marker_at(*s.outline), QRect(0, usage.y(), 2, usage.height()));
}

// The first click is on the heading that is already active and must be reported like the second.
// After the click on usage the active row is still scope, because nothing here passes the picked
// key back.
TEST_F(OutlineTest, AClickLogsAndReportsTheKeyEvenForTheActiveHeading) {
    ShownOutline s;
    s.outline->set_active("scope");
    QSignalSpy picks(s.outline, &Outline::selected);
    QTest::mouseClick(s.outline->row(1), Qt::LeftButton);
    QTest::mouseClick(s.outline->row(3), Qt::LeftButton);
    ASSERT_EQ(picks.count(), 2);
    EXPECT_EQ(picks[0][0].toString(), "scope");
    EXPECT_EQ(picks[1][0].toString(), "usage");
    EXPECT_TRUE(was_logged(Level::Info, "vorn_widgets::lists::outline", "outline doc-nav-outline: usage"));
    EXPECT_TRUE(s.outline->row(1)->active()) << "the outline does not move its active heading itself";
    EXPECT_EQ(s.outline->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(s.outline->row(1)->focusPolicy(), Qt::NoFocus) << "the outline takes no keyboard input";
}

// Row names must equal the titles, and selection must be reported on index 2, terms, and on no
// other row. The state flag is a one-bit field, so it is cast to bool for the comparison.
TEST_F(OutlineTest, AssistiveTechnologyReadsAListOfHeadingsWithTheActiveOneSelected) {
    ShownOutline s;
    s.outline->set_active("terms");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(s.outline)->role(), QAccessible::List);
    for (std::size_t i = 0; i < s.outline->row_count(); ++i) {
        auto* row = QAccessible::queryAccessibleInterface(s.outline->row(i));
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), s.outline->row(i)->entry().title);
        EXPECT_EQ(bool(row->state().selected), i == 2) << i;
    }
}

}  // namespace
