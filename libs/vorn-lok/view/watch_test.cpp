// The event watch and the pushed state on a scripted engine with a real feed.
#include <gtest/gtest.h>

#include <memory>

#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/scripted_view_test.hpp"

using namespace vorn_lok::view;
using vorn_lok::client::DocGeometry;
using vorn_lok::client::DocState;
using vorn_lok::client::TwipRect;
using vorn_lok::view::testing::ScriptedViewTest;
using vorn_platform::logging::Level;

namespace {

// Each test starts with a view that knows one page, 16000 twips high, while the scripted engine
// already answers with two pages on 80000. A second page in the view therefore proves that a
// geometry read was applied.
class WatchTest : public ScriptedViewTest {
  protected:
    void SetUp() override {
        ScriptedViewTest::SetUp();
        engine_->set_geometry(
            DocGeometry{{12000, 80000, 0, 0}, {{0, 0, 12000, 16000}, {0, 16500, 12000, 16000}}});
        make_view(DocumentInfo{12000, 16000, {{0, 0, 12000, 16000}}});
        view_->viewport = {0, 0, 800, 600};
    }
    // Pushes a state with the next event counter and waits until the view applied it.
    void push(DocState state) {
        // The number rises with each push, so no state looks older than the one before. The state
        // comes by value, so the caller's copy keeps its own number and can be pushed again.
        state.events = ++events_;
        // Taken before the state goes in, so that the wait below ends on a change made after this
        // point.
        const int before = changes_;
        engine_->feed_ref().apply(engine_->handle().doc, std::move(state));
        ASSERT_TRUE(wait_until([&] { return changes_ > before; }));
    }
    // The count runs from the start of the test, so the tests compare totals: 1 after the first
    // read, 2 after the second.
    std::size_t geometry_reads() { return std::ranges::count(engine_->calls(), std::string("geometry")); }

    std::uint64_t events_ = 0;
};

TEST_F(WatchTest, StatesPushedWhileTheViewIsBusyAreAppliedOnceMerged) {
    DocState bold;
    bold.events = 1;
    bold.state_changes = {{".uno:Bold", "true"}};
    DocState italic;
    italic.events = 2;
    italic.state_changes = {{".uno:Italic", "false"}};
    DocState last;
    last.events = 3;
    last.revision = 4;
    last.notices = {"one"};
    // All three go in before the test waits for the view, which is what lets the feed merge them.
    for (auto* s : {&bold, &italic, &last}) engine_->feed_ref().apply(engine_->handle().doc, *s);
    ASSERT_TRUE(wait_until([&] { return changes_ > 0; }));
    // The merged state is one change, and the size and pages it moved follow as one more.
    ASSERT_TRUE(wait_until([&] { return view_->pages.size() == 2; }));
    EXPECT_EQ(changes_, 2);
    // None of the three states sets size_changes. The watch starts without a remembered counter,
    // so its first state asks for the geometry all the same.
    EXPECT_EQ(geometry_reads(), 1u);
    EXPECT_EQ(*view_->command_state(".uno:Bold"), "true");
    EXPECT_EQ(*view_->command_state(".uno:Italic"), "false");
    EXPECT_EQ(view_->revision, 4u);
    EXPECT_EQ(notices_, (std::vector<std::string>{"one"}));
}

TEST_F(WatchTest, TheGeometryIsReadOnlyWhenTheSizeCounterMoves) {
    DocState state;
    state.size_changes = 1;
    push(state);
    ASSERT_TRUE(wait_until([&] { return view_->pages.size() == 2; }));
    EXPECT_EQ(geometry_reads(), 1u);
    EXPECT_EQ(view_->doc_size, (DocSize32{12000, 80000}));
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Info, "vorn_lok::view", "lok: 2 pages"));
    // Only the event number differs from the push before: size_changes is still 1, so the total
    // stays at one read.
    push(state);
    EXPECT_EQ(geometry_reads(), 1u);
    // Scripted before the push, because the read follows the state without another call from the
    // test.
    engine_->fail_next("geometry", "size unread");
    state.size_changes = 2;
    state.state_changes = {{".uno:Bold", "true"}};
    push(state);
    ASSERT_TRUE(wait_until([&] {
        return vorn_qt::testing::was_logged(Level::Warn, "vorn_lok::view::watch",
                                            "lok: document size lost: size unread");
    }));
    EXPECT_EQ(geometry_reads(), 2u);
    // The failed read costs the new size only; the command state from the same push is in the
    // view.
    EXPECT_EQ(*view_->command_state(".uno:Bold"), "true");
}

// A key's state goes on screen without waiting for the engine to report the new size and pages; a cursor
// that went past the old end is shown again once they are read.
TEST_F(WatchTest, AStateIsAppliedAtOnceAndTheSizeItMovedFollows) {
    // While the engine is held the geometry read cannot finish, so what the view shows before
    // release() came from the state alone.
    engine_->hold();
    DocState state;
    state.size_changes = 1;
    state.invalidations = 3;
    state.cursor = TwipRect{1000, 30000, 15, 300};
    push(state);
    EXPECT_EQ(view_->cache.invalidated_at, 3u);
    EXPECT_EQ(view_->pages.size(), 1u);
    // Waits until the read has been asked for, so that release() lets go a read that is really
    // under way.
    ASSERT_TRUE(wait_until([&] { return geometry_reads() == 1; }));
    engine_->release();
    ASSERT_TRUE(wait_until([&] { return view_->pages.size() == 2; }));
    // The cursor's bottom, 30000 + 300, meets the bottom of a view that is 600 pixels × 15 twips =
    // 9000 high, which gives 21300. The old height of 16000 allowed a scroll of 7000 at the most.
    EXPECT_EQ(view_->geometry.scroll_y, 30300 - 600 * 15);
}

TEST_F(WatchTest, CommandStatesChangeOnlyTheNamedEntries) {
    DocState state;
    state.state_changes = {{".uno:Bold", "false"}, {".uno:Italic", "true"}};
    push(state);
    // The second push names Bold alone, so Italic must keep the value from the first one.
    state.state_changes = {{".uno:Bold", "true"}};
    push(state);
    EXPECT_EQ(*view_->command_state(".uno:Bold"), "true");
    EXPECT_EQ(*view_->command_state(".uno:Italic"), "true");
    // A command that no state has named gives a null pointer, not an empty text.
    EXPECT_EQ(view_->command_state(".uno:Underline"), nullptr);
}

TEST_F(WatchTest, TheCursorCountsItsChangesAndScrollsIntoViewUnlessTheMouseSelects) {
    push(DocState{});
    // The geometry arrives as a change of its own. Waiting for it here keeps it from ending the
    // wait inside a later push too early, and gives the view the height that the cursor at 40000
    // needs.
    ASSERT_TRUE(wait_until([&] { return view_->pages.size() == 2; }));
    EXPECT_EQ(view_->cursor_changes, 0u);  // no cursor before or after
    DocState below;
    below.cursor = TwipRect{1000, 40000, 15, 300};
    push(below);
    EXPECT_EQ(view_->cursor_changes, 1u);
    EXPECT_GT(view_->geometry.scroll_y, 0);
    const std::int32_t scrolled = view_->geometry.scroll_y;
    // A cursor that goes away counts as a change too, but there is nothing to scroll to.
    push(DocState{});
    EXPECT_EQ(view_->cursor_changes, 2u);
    EXPECT_EQ(view_->geometry.scroll_y, scrolled);
    // With the button held, a cursor at the top of the document would pull the view back to 0 if
    // it were still followed.
    view_->left_button_held = true;
    below.cursor = TwipRect{1000, 0, 15, 300};
    push(below);
    EXPECT_EQ(view_->cursor_changes, 3u);
    EXPECT_EQ(view_->geometry.scroll_y, scrolled);
}

TEST_F(WatchTest, ASelectedGraphicIsRevealedOnceNotWhenItMoves) {
    DocState state;
    state.size_changes = 1;
    state.graphic_selection = TwipRect{1000, 60000, 2000, 1000};
    push(state);
    ASSERT_TRUE(wait_until([&] { return view_->pages.size() == 2; }));
    const std::int32_t scrolled = view_->geometry.scroll_y;
    EXPECT_GT(scrolled, 0);
    // Scrolled back by hand so that a second reveal would show: the moved graphic starts at 62000,
    // far below the 9000 twips in view.
    view_->geometry.scroll_y = 0;
    state.graphic_selection = TwipRect{1000, 62000, 2000, 1000};
    push(state);
    EXPECT_EQ(view_->geometry.scroll_y, 0);
    EXPECT_EQ(view_->graphic_selection, state.graphic_selection);
}

TEST(WatchPointers, EnginePointerNamesBecomeWindowCursors) {
    // There is no fixture here to set up the log, so the test starts the capture itself and clears
    // what earlier tests left in it.
    vorn_platform::logging::capture_log::capture("trace");
    vorn_platform::logging::capture_log::clear();
    struct Case {
        const char* name;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {"default", Qt::ArrowCursor},        {"wait", Qt::ArrowCursor},
        {"text", Qt::IBeamCursor},           {"fill", Qt::CrossCursor},
        {"move", Qt::ClosedHandCursor},      {"grab", Qt::OpenHandCursor},
        {"pointer", Qt::PointingHandCursor}, {"w-resize", Qt::SizeHorCursor},
        {"s-resize", Qt::SizeVerCursor},     {"se-resize", Qt::SizeFDiagCursor},
        {"ne-resize", Qt::SizeBDiagCursor},  {"col-resize", Qt::SplitHCursor},
        {"row-resize", Qt::SplitVCursor},    {"not-allowed", Qt::ForbiddenCursor},
        {"alias", Qt::DragLinkCursor},       {"copy", Qt::DragCopyCursor},
        {"zoom-in", Qt::ArrowCursor},
    };
    for (const auto& c : cases) EXPECT_EQ(pointer_shape_of(c.name), c.shape) << c.name;
    // The arrow is also the answer for known names, so only the log line shows that the name was
    // not recognised.
    EXPECT_TRUE(
        vorn_qt::testing::was_logged(Level::Warn, "vorn_lok::view::watch", "lok: unknown pointer zoom-in"));
}

TEST_F(WatchTest, AnOlderTableLayoutIsKeptOut) {
    DocState state;
    state.revision = 5;
    state.table = vorn_lok::client::TableSelection{};
    state.table->columns.right = 9000;
    push(state);
    ASSERT_TRUE(view_->table);
    // The table is stamped with the revision of the state that brought it; later tables are
    // compared with this stamp.
    EXPECT_EQ(view_->table->bound.revision_stamp, 5u);
    // Revision 3 is below the stamp 5, so the width of 1 must not replace 9000 although the event
    // number is newer.
    state.revision = 3;
    state.table->columns.right = 1;
    push(state);
    EXPECT_EQ(view_->table->table.columns.right, 9000);
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Debug, "vorn_lok::view::watch",
                                             "lok: table read at 3 is older than 5"));
    // A newer state without a table takes the table away.
    state.revision = 6;
    state.table.reset();
    push(state);
    EXPECT_FALSE(view_->table);
}

TEST_F(WatchTest, NoticesAndClosedDialogsReachTheSubscribersInOrder) {
    DocState state;
    state.notices = {"first", "second"};
    state.closed_dialogs = {"FontDialog"};
    state.mouse_pointer = "text";
    push(state);
    // The notices go out first, in their own order; a closed dialog follows them as a notice with
    // its name.
    EXPECT_EQ(notices_, (std::vector<std::string>{"first", "second",
                                                  "the kernel opened a dialog Vorn closed: FontDialog"}));
    EXPECT_EQ(view_->pointer_shape, Qt::IBeamCursor);
}

TEST_F(WatchTest, AStoppedEngineIsReportedOnceAndNoStateFollows) {
    push(DocState{});
    engine_->feed_ref().mark_gone();
    ASSERT_TRUE(wait_until([&] { return !notices_.empty(); }));
    EXPECT_EQ(notices_, (std::vector<std::string>{"the document engine stopped: the lok worker is gone"}));
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Error, "vorn_lok::view::watch",
                                             "lok: event watch ends: the lok worker is gone"));
    const int before = changes_;
    // Event 99 is above every number used so far, so being out of date cannot be why the state is
    // ignored.
    engine_->feed_ref().apply(engine_->handle().doc, DocState{.events = 99});
    // Proving that nothing happens takes the whole 200 ms each time the test passes.
    EXPECT_FALSE(
        wait_until([&] { return changes_ > before || notices_.size() > 1; }, std::chrono::milliseconds(200)));
}

TEST_F(WatchTest, InvalidatedAreasReachTheTileCache) {
    DocState state;
    state.invalidations = 4;
    state.invalid_rects = {{0, 0, 100, 100}};
    push(state);
    // The cache takes the state's invalidation counter, 4, not the number of rectangles, which is
    // 1.
    EXPECT_EQ(view_->cache.invalidated_at, 4u);
}

}  // namespace
