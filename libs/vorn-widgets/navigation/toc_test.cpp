/*
 * Puts anchors on a content widget taller than the viewport that clips it, scrolls by moving that
 * content, and checks the bounds that arrive in one shared `Sections`. The anchors themselves
 * never move inside their parent, so each update after the first showing depends on their watching
 * their ancestors. Tests create the headings, show the window and only then connect to changed(),
 * which keeps the first reports out of their counts.
 */
#include "vorn-widgets/navigation/toc.hpp"

#include <QCoreApplication>
#include <QLabel>

#include <algorithm>
#include <memory>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::navigation::toc {
namespace {

namespace capture_log = vorn_platform::logging::capture_log;

class TocAnchors : public test::KitTest {
  protected:
    // A window with a clipping viewport whose content holds the anchors, as a scrolled document does.
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        viewport = new QWidget(window.get());
        viewport->setGeometry(0, 0, 400, 300);
        content = new QWidget(viewport);
        content->setGeometry(0, 0, 400, 1000);
    }
    // `y` is measured in the content and equals the window position while nothing is scrolled.
    // Call this before show(): Qt leaves a child hidden when it is added to a parent that is
    // already visible.
    Anchor* heading(const char* id, int y) {
        auto* anchor = new Anchor(id, &sections, content);
        anchor->add(new QLabel("Heading"));
        anchor->setGeometry(10, y, 200, 30);
        return anchor;
    }
    static void process_events() {
        // Handling one event can post further ones, so the queue is run more than once.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void show() {
        window->show();
        process_events();
    }
    // The content scrolled so that its top sits at `y` in the viewport.
    void scroll_to(int y) {
        content->move(0, -y);
        process_events();
    }
    // An unknown id gives a null rectangle, which differs from the bounds the tests expect, so a
    // missing entry fails the comparison.
    QRectF bounds_of(const std::string& id) {
        const auto entries = sections.entries();
        auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == id; });
        return it == entries.end() ? QRectF() : it->bounds;
    }

    std::unique_ptr<QWidget> window;
    QWidget* viewport = nullptr;
    QWidget* content = nullptr;
    // Destroyed before `window` and the anchors in it, as members go in reverse order. The anchors
    // hold it through a QPointer, which turns null instead of dangling.
    Sections sections;
};

TEST_F(TocAnchors, AnAnchorReportsWhereItIsAndFollowsTheScroll) {
    heading("heading-0", 40);
    heading("heading-1", 120);
    show();
    ASSERT_EQ(sections.entries().size(), 2u);
    EXPECT_EQ(sections.entries()[0].id, "heading-0");
    EXPECT_EQ(bounds_of("heading-1"), QRectF(10, 120, 200, 30));

    int changed = 0;
    QObject::connect(&sections, &Sections::changed, [&] { ++changed; });
    scroll_to(100);
    // Now above the viewport: it keeps where it was last seen.
    EXPECT_EQ(bounds_of("heading-0"), QRectF(10, 40, 200, 30));
    // 120 - 100 = 20, still in view. The other heading would lie at 40 - 100 = -60 and end at -30,
    // so it has no visible region and reports nothing.
    EXPECT_EQ(bounds_of("heading-1"), QRectF(10, 20, 200, 30));
    EXPECT_GE(changed, 1);
}

TEST_F(TocAnchors, AnAnchorThatDoesNotMoveNotifiesNobody) {
    Anchor* anchor = heading("heading-0", 40);
    show();
    int changed = 0;
    QObject::connect(&sections, &Sections::changed, [&] { ++changed; });
    // A paint makes the anchor report again, but equal bounds return before the signal. Without
    // that check, an owner that redraws on changed() would set off the next report itself.
    anchor->repaint();
    window->repaint();
    scroll_to(0);
    EXPECT_EQ(changed, 0);
}

TEST_F(TocAnchors, AHeadingScrolledOutOfViewKeepsItsLastBounds) {
    heading("heading-0", 40);
    show();
    scroll_to(20);
    EXPECT_EQ(bounds_of("heading-0"), QRectF(10, 20, 200, 30));
    // The heading would now lie at 40 - 500 = -460, so the position from the scroll to 20 stays.
    scroll_to(500);
    EXPECT_EQ(bounds_of("heading-0"), QRectF(10, 20, 200, 30));
    EXPECT_EQ(sections.entries().size(), 1u);
}

TEST_F(TocAnchors, ASecondAnchorWithTheSameIdIsIgnoredAndToldOnce) {
    heading("heading-0", 40);
    heading("heading-0", 120);
    show();
    int changed = 0;
    QObject::connect(&sections, &Sections::changed, [&] { ++changed; });
    scroll_to(10);
    scroll_to(20);
    ASSERT_EQ(sections.entries().size(), 1u);
    // The first heading gives 40 - 20 = 20; the second, had it taken the entry over, would have
    // given 100.
    EXPECT_EQ(bounds_of("heading-0"), QRectF(10, 20, 200, 30));
    // Only the first anchor's moves are news: one per scroll, not an endless exchange.
    EXPECT_EQ(changed, 2);
    const auto records = capture_log::records();
    const auto told = std::count_if(records.begin(), records.end(), [](const auto& r) {
        return r.target == "vorn_widgets::navigation::toc" &&
               r.message == "anchor heading-0: the id is taken by an earlier anchor; this one is not listed";
    });
    // The second anchor is refused at each of its reports, but it remembers that it has warned.
    EXPECT_EQ(told, 1);
}

TEST_F(TocAnchors, AnIdFreedByItsAnchorGoesToTheNextOne) {
    Anchor* first = heading("heading-0", 40);
    heading("heading-0", 120);
    show();
    // Deleting the owner clears the slot's QPointer while the entry and its old bounds remain. The
    // other anchor takes the slot over at its next report, which the scroll brings about: 120 - 10
    // = 110.
    delete first;
    scroll_to(10);
    EXPECT_EQ(bounds_of("heading-0"), QRectF(10, 110, 200, 30));
}

}  // namespace
}  // namespace vorn_widgets::navigation::toc
