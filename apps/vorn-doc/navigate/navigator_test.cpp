// The navigator's state on a scripted document view: binding, reads that follow the document and the
// cursor, stale and failed results, placed bookmarks, the current page and heading, and the jumps.
#include "vorn-doc/navigate/navigator.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vorn-lok/view/scripted_view_test.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_doc::navigate {
namespace {

namespace logging = vorn_platform::logging;
using vorn_lok::view::DocumentInfo;

// Runs a `Navigator` without an engine: the function that would start a read only records its key
// in `reads_`. A test therefore decides when a read ends, and how, by passing a recorded key to
// `apply_read`. Until it does, that read counts as in flight.
class NavigatorPane : public vorn_lok::view::testing::ScriptedViewTest {
  protected:
    void SetUp() override {
        ScriptedViewTest::SetUp();
        logging::capture_log::capture("debug");
        logging::capture_log::clear();
        make_view(DocumentInfo{12000, 40000, {}});
        nav_ = std::make_unique<Navigator>(
            nullptr, [this](auto, DocHandle, std::uint64_t key) { reads_.push_back(key); });
        QObject::connect(nav_.get(), &Navigator::text_event,
                         [this](const std::string& t) { texts_.push_back(t); });
    }
    // The navigator follows `view_`, which belongs to the base fixture, so it goes before the base
    // tears down.
    void TearDown() override {
        nav_.reset();
        ScriptedViewTest::TearDown();
    }
    // The fields are written before the signal, which carries no values: whoever hears it has to
    // read the new revision and cursor from the view.
    void view_moves(std::uint64_t revision, std::optional<TwipRect> cursor) {
        view_->revision = revision;
        view_->cursor = cursor;
        Q_EMIT view_->view_changed();
    }

    std::unique_ptr<Navigator> nav_;
    std::vector<std::uint64_t> reads_;
    std::vector<std::string> texts_;
};

// Two headings carry the current flag and bookmark "B" has no place, so the same lists serve the
// tests of first match and of dropped bookmarks.
const NavigatorLists kLists{
    {{"One", 0, {0, 100, 500, 200}, false},
     {"Two", 1, {0, 900, 500, 200}, true},
     {"Three", 2, {0, 1500, 5, 5}, true}},
    {{"A", TwipRect{100, 200, 50, 40}}, {"B", std::nullopt}},
};

TEST_F(NavigatorPane, ReadsAgainWhenTheDocumentOrTheCursorMoves) {
    nav_->refresh_after_change(view_.get(), DocHandle{});
    ASSERT_EQ(reads_.size(), 1u);
    EXPECT_EQ(reads_[0], Navigator::view_key(view_.get()));
    nav_->apply_read(reads_[0], kLists);
    EXPECT_EQ(reads_.size(), 1u);  // nothing moved
    // The signal alone is no reason to read: revision 0 and no cursor are what the last read
    // already covered.
    view_moves(0, std::nullopt);
    EXPECT_EQ(reads_.size(), 1u);
    view_moves(0, TwipRect{10, 20, 1, 280});  // the cursor alone
    ASSERT_EQ(reads_.size(), 2u);
    view_moves(1, TwipRect{10, 20, 1, 280});  // in flight: waits for the result
    EXPECT_EQ(reads_.size(), 2u);
    // The second read began at revision 0 and the view has since moved to 1. Its end, though a
    // failure, frees the navigator to start the third read, which the last check counts.
    nav_->apply_read(reads_[1], vorn::fail(vorn::Error::other("engine gone")));
    EXPECT_EQ(texts_, (std::vector<std::string>{"the navigator lists are unreadable: engine gone"}));
    EXPECT_EQ(nav_->outline().size(), 3u);  // a failure keeps the lists
    EXPECT_EQ(reads_.size(), 3u);           // the revision moved during the read
}

TEST_F(NavigatorPane, KeepsOnlyPlacedBookmarksAndMarksTheFirstCurrentHeading) {
    nav_->refresh_after_change(view_.get(), DocHandle{});
    nav_->apply_read(reads_[0], kLists);
    ASSERT_EQ(nav_->bookmarks().size(), 1u);
    EXPECT_EQ(nav_->bookmarks()[0].name, "A");
    bool logged = false;
    // `SetUp` cleared the log, so a match comes from this test. Of the two bookmarks "A" is kept
    // and "B" is counted as not laid out.
    for (const auto& r : logging::capture_log::records())
        logged |= r.level == logging::Level::Info && r.target == "vorn_doc::navigate" &&
                  r.message == "doc: 3 headings, 1 bookmarks, 1 not laid out";
    EXPECT_TRUE(logged);
    // "Two" and "Three" are both flagged; the lower index, 1, wins.
    EXPECT_EQ(current_heading(nav_->outline()), 1u);
    EXPECT_EQ(current_heading({}), std::nullopt);
    // A bookmark jumps to its place, which the view clicks half its height down.
    EXPECT_EQ(nav_->mark_jump(0), (TwipRect{100, 200, 50, 40}));
    // The click keeps the left edge, x = 100, and lands at y = 200 + 40 / 2 = 220.
    view_->reveal(nav_->mark_jump(0));
    EXPECT_EQ(sent(), (std::vector<std::string>{"mouse 0 100 220 1 1 0", "mouse 1 100 220 1 1 0"}));
}

TEST_F(NavigatorPane, AnotherViewEmptiesTheListsKeepsTheTabAndDropsTheOldViewsResult) {
    nav_->refresh_after_change(view_.get(), DocHandle{});
    nav_->apply_read(reads_[0], kLists);
    // Set before the view changes, to show that the chosen tab outlives the lists.
    nav_->set_tab(tab_of_segment("marks"));
    auto other = std::make_unique<vorn_lok::view::LokView>(engine_, DocumentInfo{12000, 40000, {}});
    nav_->refresh_after_change(other.get(), DocHandle{});
    EXPECT_TRUE(nav_->outline().empty());
    EXPECT_TRUE(nav_->bookmarks().empty());
    EXPECT_EQ(nav_->tab(), NavigatorTab::Marks);
    ASSERT_EQ(reads_.size(), 2u);
    // This key belongs to the first view. Its result must neither fill the lists nor end the
    // second view's read, which is still awaited.
    nav_->apply_read(reads_[0], kLists);
    EXPECT_TRUE(nav_->outline().empty());
    EXPECT_TRUE(nav_->read_in_flight());
    nav_->refresh_after_change(other.get(), DocHandle{});
    EXPECT_EQ(reads_.size(), 2u);
    nav_->refresh_after_change(nullptr, DocHandle{});
    EXPECT_FALSE(nav_->bound_view_key());
    EXPECT_TRUE(nav_->pages().empty());
    EXPECT_FALSE(nav_->cursor_page());
}

// Pages come straight from the view, with no read. For the second page the jump's x is 284 + 12240
// / 2 = 6404 and its height 15840 / 2 = 7920, so the click falls at y = 16408 + 3960 = 20368.
TEST_F(NavigatorPane, APageRowJumpsIntoThePagesTextAndTheCursorMarksItsPage) {
    view_->pages = {{284, 284, 12240, 15840}, {284, 16408, 12240, 15840}};
    view_->cursor = TwipRect{1000, 17000, 1, 280};
    EXPECT_TRUE(nav_->pages().empty());  // unbound
    nav_->refresh_after_change(view_.get(), DocHandle{});
    EXPECT_EQ(nav_->pages().size(), 2u);
    // The cursor's y of 17000 is past the second page's top at 16408, hence index 1.
    EXPECT_EQ(nav_->cursor_page(), 1u);
    // The top half of the page, centred: the click at its middle lands a quarter of the page down.
    EXPECT_EQ(nav_->page_jump(1), (TwipRect{6404, 16408, 0, 7920}));
    // A row drawn before the document lost a page.
    view_->pages.pop_back();
    // No signal was sent after the page went, yet the index is checked against the view's pages as
    // they are now, and a row that is too late gets no place.
    EXPECT_EQ(nav_->page_jump(1), std::nullopt);
    nav_->refresh_after_change(nullptr, DocHandle{});
    EXPECT_EQ(nav_->page_jump(0), std::nullopt);
}

TEST(NavigatorTabs, SegmentValuesNameTheTabs) {
    EXPECT_EQ(tab_of_segment("pages"), NavigatorTab::Pages);
    EXPECT_EQ(tab_of_segment("marks"), NavigatorTab::Marks);
    EXPECT_EQ(tab_of_segment("outline"), NavigatorTab::Outline);
    // An unknown value falls back to the outline instead of failing.
    EXPECT_EQ(tab_of_segment("anything"), NavigatorTab::Outline);
    for (NavigatorTab t : {NavigatorTab::Outline, NavigatorTab::Pages, NavigatorTab::Marks})
        EXPECT_EQ(tab_of_segment(segment_of(t)), t);
}

TEST(NavigatorPages, TheCurrentPageIsTheLastWhoseTopIsAtOrAboveTheCursor) {
    const std::vector<TwipRect> pages{
        {0, 0, 10, 10}, {0, 1000, 10, 10}, {0, 2000, 10, 10}, {0, 3000, 10, 10}, {0, 4000, 10, 10}};
    // The tops at 0, 1000 and 2000 are above 2500 and the next, 3000, is not, so the answer is
    // index 2. A top equal to the cursor's y counts as reached, as the next check shows.
    EXPECT_EQ(current_page(pages, TwipRect{5, 2500, 1, 1}), 2u);
    EXPECT_EQ(current_page(pages, TwipRect{5, 3000, 1, 1}), 3u);
    EXPECT_EQ(current_page(pages, std::nullopt), std::nullopt);
    // Above the first page's top there is no current page; it isn't rounded to page 0.
    EXPECT_EQ(current_page(pages, TwipRect{5, -5, 1, 1}), std::nullopt);
    EXPECT_EQ(current_page({}, TwipRect{5, 5, 1, 1}), std::nullopt);
}

TEST(NavigatorOutline, AnItemIdIsTheIndexOfItsRect) {
    const std::vector<TwipRect> rects{{1, 2, 3, 4}, {5, 6, 7, 8}};
    EXPECT_EQ(outline_jump("1", rects), (TwipRect{5, 6, 7, 8}));
    // One leading plus is accepted. Any other text that isn't a plain number stops the program, as
    // the loop checks.
    EXPECT_EQ(outline_jump("+0", rects), (TwipRect{1, 2, 3, 4}));
    for (const char* bad : {"", "x", "-1", "1x", "+", "++1"})
        EXPECT_DEATH(outline_jump(bad, rects), "an outline index") << bad;
    // Well formed but past the end: two rects allow 0 and 1. The message differs from the one for
    // malformed text.
    EXPECT_DEATH(outline_jump("2", rects), "an outline index within the outline");
}

}  // namespace
}  // namespace vorn_doc::navigate
