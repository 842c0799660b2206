// The document view's element and its input on a scripted engine: the first frame's colour scheme, the
// visible area and tile requests of a frame, zoom and reveal, the bound keys and the key-down listener,
// formula completion, the input method's composition, and what a frame paints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>

#include <algorithm>
#include <functional>
#include <memory>

#include "vorn-lok/view/actions.hpp"
#include "vorn-lok/view/formula.hpp"
#include "vorn-lok/view/keyboard.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/render.hpp"
#include "vorn-lok/view/scripted_engine.hpp"
#include "vorn-widgets/editor/completion.hpp"
#include "vorn-widgets/editor/signature_help.hpp"
#include "vorn-widgets/kit_test.hpp"
#include "vorn-widgets/layout/scroll.hpp"
#include "vorn-widgets/primitives/panel.hpp"
#include "vorn-widgets/typography/styled_text.hpp"

using namespace vorn_lok::view;
using vorn_lok::client::CalcFunction;
using vorn_lok::client::TwipRect;
using vorn_lok::view::testing::ScriptedEngine;
using vorn_platform::logging::Level;
using vorn_qt::actions::Keystroke;
using vorn_qt::testing::logged;
using vorn_qt::testing::was_logged;

namespace {

std::string find_text(QWidget* root, std::string_view id) {
    auto* text = dynamic_cast<vorn_widgets::typography::StyledText*>(vorn_qt::testing::find_by_id(root, id));
    return text ? text->text() : "<no text " + std::string(id) + ">";
}

class ElementTest : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        static const bool bound = [] {
            bind_lok_view_keys(vorn_qt::actions::keymap());
            return true;
        }();
        (void)bound;
        engine_ = std::make_shared<ScriptedEngine>();
        // A letter page.
        view_ = std::make_unique<LokView>(engine_, DocumentInfo{12240, 15840, {{0, 0, 12240, 15840}}});
        QObject::connect(view_.get(), &LokView::view_zoomed, [this] { zoomed_ += 1; });
    }
    void TearDown() override {
        element_.reset();
        view_.reset();
        KitTest::TearDown();
    }
    ViewElement& element() {
        if (!element_) {
            element_ = std::make_unique<ViewElement>(view_.get());
            element_->resize(1000, 700);
            element_->show();
        }
        return *element_;
    }
    QImage frame() { return element().grab().toImage(); }
    bool settled() {
        return wait_until([&] { return view_->inputs_applied == view_->inputs_queued; });
    }
    // The engine's requests after `from`, without the revision reads.
    std::vector<std::string> calls_from(std::size_t from) {
        auto calls = engine_->calls();
        calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(std::min(from, calls.size())));
        std::erase(calls, "revision");
        return calls;
    }
    std::vector<std::string> inputs_after(std::size_t from) {
        EXPECT_TRUE(settled());
        auto calls = calls_from(from);
        std::erase_if(calls,
                      [](const std::string& c) { return c.starts_with("tile ") || c.starts_with("area "); });
        return calls;
    }
    void functions(std::vector<CalcFunction> list) {
        view_->shown.functions = std::move(list);
        view_->completion_index = 0;
    }

    std::shared_ptr<ScriptedEngine> engine_;
    std::unique_ptr<LokView> view_;
    std::unique_ptr<ViewElement> element_;
    int zoomed_ = 0;
};

TEST_F(ElementTest, TheFirstFrameQueuesTheColourSchemeOnceThenTheAreaThenTheTiles) {
    frame();
    frame();
    // Two inputs: the colour scheme and the area.
    EXPECT_EQ(view_->inputs_queued, 2u);
    EXPECT_EQ(logged("lok: paints with COLOR_SCHEME_VORN_LIGHT", "vorn_lok::view::render").size(), 1u);
    ASSERT_TRUE(engine_->wait_for_calls(4));
    auto calls = calls_from(0);
    EXPECT_EQ(calls[0], "commands view.theme(COLOR_SCHEME_VORN_LIGHT)");
    EXPECT_EQ(calls[1], "area 0 0 15000 10500 256 3840");
    // 4 columns by 3 rows, two rows in the first paint, each asked for once however many frames are drawn.
    EXPECT_EQ(calls[2], "tile 0 0 15360 7680 1024 512");
    ASSERT_TRUE(wait_until([&] { return view_->cache.tiles.size() == 12; }));
    frame();
    calls = engine_->calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.starts_with("tile "); }),
              2);
}

TEST_F(ElementTest, AFrameTellsTheEngineOfANewAreaOnlyAndDropsFarTilesOnce) {
    // A long document: 40 pages of 15840 twips.
    view_ = std::make_unique<LokView>(engine_, DocumentInfo{12240, 40 * 15840, {}});
    frame();
    ASSERT_TRUE(wait_until([&] { return view_->cache.tiles.size() == 12; }));
    std::uint64_t queued = view_->inputs_queued;
    frame();
    EXPECT_EQ(view_->inputs_queued, queued);  // the same area: nothing sent
    view_->cache.failed.insert({{0, 0}, view_->cache.invalidated_at});
    view_->geometry.scroll_y = 1;
    frame();
    EXPECT_EQ(view_->inputs_queued, queued + 1);
    EXPECT_TRUE(view_->cache.failed.empty());
    ASSERT_TRUE(settled());
    view_->geometry.scroll_y = 10 * 10500;  // ten screens down
    frame();
    EXPECT_TRUE(view_->cache.tiles.empty());
    EXPECT_EQ(logged("lok: dropped 12 far tiles", "vorn_lok::view").size(), 1u);
}

TEST_F(ElementTest, AStaleVisibleTileIsDrawnAndAskedForInTheSameFrame) {
    frame();
    // Quiet first: a late resize of the shown element can ask for the tiles once more, and a tile still in
    // flight is not asked for again.
    ASSERT_TRUE(wait_until([&] {
        return view_->cache.tiles.size() == 12 && view_->cache.in_flight.empty() &&
               std::none_of(view_->cache.tiles.begin(), view_->cache.tiles.end(),
                            [](const auto& t) { return t.second.stale; });
    }));
    ASSERT_TRUE(settled());
    const std::vector<TwipRect> touched{{100, 100, 10, 10}};
    view_->invalidate_tiles(view_->revision, 5, false, touched);
    std::size_t from = engine_->calls().size();
    frame();
    EXPECT_EQ(element().last_plan().tiles.size(), 12u);
    // The event loop keeps running while waiting: the view's results come back through it.
    ASSERT_TRUE(wait_until([&] { return !calls_from(from).empty(); }, std::chrono::seconds(30)));
    // Only its stale pixels: twips 100 to 110 lie in pixels 6 to 7, twips 90 to 120.
    EXPECT_EQ(calls_from(from)[0], "tile 90 90 30 30 2 2");
}

// While tiles are on their way a frame waits for the end of the last one that drew tiles; neither the frame
// of a burst's last tile nor a change asked for meanwhile is lost.
TEST_F(ElementTest, FramesPacedWhileTilesAreInFlightStillShowEveryChange) {
    element();
    ASSERT_TRUE(
        wait_until([&] { return element().last_plan().tiles.size() == 12 && view_->cache.in_flight.empty(); },
                   std::chrono::seconds(30)));
    ASSERT_TRUE(settled());
    engine_->hold();
    engine_->set_tiles(5);  // painted after the invalidation below
    view_->invalidate_tiles(view_->revision, 5, true, {});
    ASSERT_TRUE(wait_until([&] { return !view_->cache.in_flight.empty(); }));
    frame();  // draws the stale tiles
    view_->selection_rects = {TwipRect{1500, 1500, 3000, 300}};
    Q_EMIT view_->repaint_requested();
    ASSERT_TRUE(wait_until([&] { return element().last_plan().selection_rects.size() == 1; },
                           std::chrono::seconds(30)));
    EXPECT_FALSE(view_->cache.in_flight.empty());
    engine_->release();
    // The last frame drew the fresh tiles, without the test asking for one. Of the tiles that reach past
    // the view's right and bottom edges only the part in view is fresh.
    auto fresh_drawn = [&] {
        const auto& drawn = element().last_plan().tiles;
        return drawn.size() == 12 && std::all_of(drawn.begin(), drawn.end(), [&](const TileDraw& d) {
                   return std::any_of(
                       view_->cache.tiles.begin(), view_->cache.tiles.end(), [&](const auto& t) {
                           const TilePart seen = tile_part_of(t.first, *view_->cache.visible_area, 256);
                           return t.second.image == d.image &&
                                  !t.second.stale_part.intersects(QRect(int(seen.x0), int(seen.y0),
                                                                        int(seen.x1 - seen.x0),
                                                                        int(seen.y1 - seen.y0)));
                       });
               });
    };
    ASSERT_TRUE(wait_until(fresh_drawn, std::chrono::seconds(30)));
}

// A typed letter moves the caret with the state that makes the letter's tiles stale: the caret waits for
// them, so that both show in the same frame, but no longer than one frame.
TEST_F(ElementTest, TheCaretOfAnEditShowsWithItsTilesOrAfterOneFrameAtTheLatest) {
    element();
    ASSERT_TRUE(
        wait_until([&] { return element().last_plan().tiles.size() == 12 && view_->cache.in_flight.empty(); },
                   std::chrono::seconds(30)));
    ASSERT_TRUE(settled());
    view_->cursor_visible = true;
    float x = 6000;
    auto type_at = [&](std::uint64_t counter) {
        // A pause longer than a frame since the last tiles were drawn, as between two keys.
        const auto paused = std::chrono::steady_clock::now() + 3 * kTileFrame;
        wait_until([&] { return std::chrono::steady_clock::now() >= paused; });
        view_->cursor = TwipRect{static_cast<std::int32_t>(x += 200), 1500, 0, 300};
        const std::vector<TwipRect> line{{6000, 1500, 2000, 300}};  // in the tile of column 1, row 0
        engine_->set_tiles(counter);
        view_->invalidate_tiles(view_->revision, counter, false, line);
        return element().last_plan().cursor ? element().last_plan().cursor->x : -1;
    };
    auto caret_moved = [&](float from) {
        return [&, from] { return element().last_plan().cursor && element().last_plan().cursor->x != from; };
    };
    // The tiles come at once: the first frame with the new caret has the fresh tile too (unless the test
    // ran too slowly to tell).
    const float before = type_at(5);
    const auto typed_first = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_until(caret_moved(before), std::chrono::seconds(30)));
    if (std::chrono::steady_clock::now() - typed_first < kTileFrame) {
        const auto& fresh = view_->cache.tiles.at({1, 0});
        EXPECT_FALSE(fresh.stale);
        const auto& drawn = element().last_plan().tiles;
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                                [&](const TileDraw& d) { return d.image == fresh.image; }));
    }
    // The engine is busy: the caret shows a frame later without its tile.
    engine_->hold();
    const auto typed = std::chrono::steady_clock::now();
    const float held = type_at(6);
    ASSERT_TRUE(wait_until(caret_moved(held), std::chrono::seconds(30)));
    EXPECT_GE(std::chrono::steady_clock::now() - typed, kTileFrame);
    EXPECT_TRUE(view_->cache.tiles.at({1, 0}).stale);
    engine_->release();
}

// A page down: the tiles of the new place are on their way. The last whole frame stays up instead of a frame
// with holes, for a moment; then the frame with the tiles it has, and the whole one when they come.
TEST_F(ElementTest, AScrollKeepsTheLastWholeFrameUpWhileTheNewTilesArePainted) {
    frame();
    ASSERT_TRUE(
        wait_until([&] { return element().last_plan().tiles.size() == 12 && view_->cache.in_flight.empty(); },
                   std::chrono::seconds(30)));
    const auto first_shown = element().last_plan().tiles.front().image;
    engine_->hold();
    view_->geometry.scroll_y = 5000;
    frame();
    EXPECT_EQ(element().last_plan().tiles.size(), 12u);
    EXPECT_EQ(element().last_plan().tiles.front().image, first_shown);
    ASSERT_TRUE(wait_until([&] { return element().last_plan().tiles.size() < view_->cache.visible.size(); },
                           std::chrono::seconds(30)));
    engine_->release();
    ASSERT_TRUE(wait_until(
        [&] {
            const auto& plan = element().last_plan();
            return plan.tiles.size() == view_->cache.visible.size() && plan.tiles.front().bounds.y < 0;
        },
        std::chrono::seconds(30)));
}

// A scroll by a few lines brings a new row of tiles into the view: the frame waits for it rather than show
// the page white in a strip where its text is being painted.
TEST_F(ElementTest, AScrollWaitsForTheStripOfTilesItBringsIntoView) {
    frame();
    ASSERT_TRUE(
        wait_until([&] { return element().last_plan().tiles.size() == 12 && view_->cache.in_flight.empty(); },
                   std::chrono::seconds(30)));
    const float top = element().last_plan().tiles.front().bounds.y;
    engine_->hold();
    const auto scrolled = std::chrono::steady_clock::now();
    view_->geometry.scroll_y = 1100;  // twips 1100 to 11600: row 3 comes into view
    frame();
    ASSERT_EQ(view_->cache.visible.size(), 16u);
    if (std::chrono::steady_clock::now() - scrolled < kHoldFrame / 2) {
        EXPECT_EQ(element().last_plan().tiles.size(), 12u);
        EXPECT_EQ(element().last_plan().tiles.front().bounds.y, top);
    }
    engine_->release();
    ASSERT_TRUE(wait_until(
        [&] {
            const auto& plan = element().last_plan();
            return plan.tiles.size() == 16 && plan.tiles.front().bounds.y < top;
        },
        std::chrono::seconds(30)));
}

// The whole view invalidated (an Enter): of the tiles that reach past the view only the part in view is
// painted; the rest stays stale until a scroll brings it into view, and the frame of that scroll waits for
// it rather than show older text beside newer.
TEST_F(ElementTest, AfterTheWholeViewIsInvalidatedWhatIsOutOfViewIsPaintedBeforeItShows) {
    element();
    ASSERT_TRUE(
        wait_until([&] { return element().last_plan().tiles.size() == 12 && view_->cache.in_flight.empty(); },
                   std::chrono::seconds(30)));
    ASSERT_TRUE(settled());
    engine_->set_tiles(5);
    std::size_t from = engine_->calls().size();
    view_->invalidate_tiles(view_->revision, 5, true, {});
    ASSERT_TRUE(wait_until([&] { return view_->cache.in_flight.empty(); }));
    // The view is 1000 x 700 pixels: rows 0 and 1 whole, 188 rows of row 2, 232 columns of column 3.
    EXPECT_EQ(calls_from(from),
              (std::vector<std::string>{"tile 0 0 15000 7680 1000 512", "tile 0 7680 15000 2820 1000 188"}));
    ASSERT_TRUE(wait_until(
        [&] {
            return element().last_plan().tiles.front().image == view_->cache.tiles.at({0, 0}).image;
        },
        std::chrono::seconds(30)));
    const float top = element().last_plan().tiles.front().bounds.y;
    engine_->hold();
    from = engine_->calls().size();
    const auto scrolled = std::chrono::steady_clock::now();
    view_->geometry.scroll_y = 900;  // 60 pixels: rows 188 to 248 of row 2 come into view, no new tile
    frame();
    ASSERT_EQ(view_->cache.visible.size(), 12u);
    if (std::chrono::steady_clock::now() - scrolled < kHoldFrame / 2) {
        EXPECT_EQ(element().last_plan().tiles.front().bounds.y, top) << "the last frame stays up";
    }
    engine_->release();
    auto tiles_asked = [&] {
        auto calls = calls_from(from);
        std::erase_if(calls, [](const std::string& c) { return !c.starts_with("tile "); });
        return calls;
    };
    ASSERT_TRUE(wait_until([&] { return !tiles_asked().empty(); }));
    EXPECT_EQ(tiles_asked()[0], "tile 0 10500 15000 900 1000 60");
    ASSERT_TRUE(wait_until(
        [&] {
            const auto& plan = element().last_plan();
            return plan.tiles.size() == 12 && plan.tiles.front().bounds.y < top &&
                   !view_->unseen_in_view({0, 2}) &&
                   !view_->cache.tiles.at({0, 2}).stale_part.intersects(QRect(0, 0, 256, 248));
        },
        std::chrono::seconds(30)));
}

// A frame draws again only what changed: the place of a tile that came, not the whole view.
TEST_F(ElementTest, ATileThatComesRedrawsItsOwnPlaceOnly) {
    element();
    ASSERT_TRUE(
        wait_until([&] { return element().last_plan().tiles.size() == 12 && view_->cache.in_flight.empty(); },
                   std::chrono::seconds(30)));
    ASSERT_TRUE(settled());
    frame();
    struct Paints : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } paints;
    element().installEventFilter(&paints);
    engine_->set_tiles(5);
    const std::vector<TwipRect> touched{{4000, 100, 10, 10}};  // in the tile of column 1, row 0
    view_->invalidate_tiles(view_->revision, 5, false, touched);
    const auto fresh = [&] {
        auto it = view_->cache.tiles.find({1, 0});
        if (it == view_->cache.tiles.end() || it->second.stale) return false;
        const auto& drawn = element().last_plan().tiles;
        return std::any_of(drawn.begin(), drawn.end(),
                           [&](const TileDraw& d) { return d.image == it->second.image; });
    };
    ASSERT_TRUE(wait_until(fresh, std::chrono::seconds(30)));
    element().removeEventFilter(&paints);
    // The page is centred at x 92: the tile of column 1 spans 348 to 604, rows 0 to 256. Its stale pixels
    // are columns 10 and 11, rows 6 and 7, drawn again with a pixel more around.
    EXPECT_EQ(paints.painted.boundingRect(), QRect(356, 4, 6, 6));
}

TEST(ViewPaint, TheDamageOfANewPlanIsWhatChanged) {
    auto image = [] { return std::make_shared<const QImage>(1, 1, QImage::Format_ARGB32_Premultiplied); };
    const ViewRect clip{0, 0, 1000, 700};
    PaintPlan before;
    before.pages = {{92, 0, 816, 1056}};
    before.tiles = {{image(), {92, 0, 256, 256}, clip}, {image(), {348, 0, 256, 256}, clip}};
    before.cursor = ViewRect{200, 100, 0, 20};
    const auto side_256 = std::make_shared<const QImage>(256, 256, QImage::Format_ARGB32_Premultiplied);
    using Rects = std::optional<std::vector<ViewRect>>;
    struct Case {
        const char* name;
        std::function<void(PaintPlan&)> change;
        Rects damage;
    };
    const Case cases[] = {
        {"nothing", [](PaintPlan&) {}, Rects{std::vector<ViewRect>{}}},
        {"a new tile image", [&](PaintPlan& p) { p.tiles[1].image = image(); }, Rects{{{348, 0, 256, 256}}}},
        {"a tile cut by the visible area",
         [&](PaintPlan& p) {
             p.tiles.push_back({image(), {860, 600, 256, 256}, clip});
         },
         Rects{{{860, 600, 140, 100}}}},
        {"a tile gone", [](PaintPlan& p) { p.tiles.pop_back(); }, Rects{{{348, 0, 256, 256}}}},
        {"a strip patched into the shown tile",
         [&](PaintPlan& p) {
             p.tiles[1].patched_from = p.tiles[1].image.get();
             p.tiles[1].image = side_256;
             p.tiles[1].patched = {20, 94, 256, 113};
         },
         Rects{{{368, 94, 236, 19}}}},
        {"a strip patched into an image never shown",
         [&](PaintPlan& p) {
             p.tiles[1].patched_from = side_256.get();
             p.tiles[1].image = std::make_shared<const QImage>(*side_256);
             p.tiles[1].patched = {20, 94, 256, 113};
         },
         Rects{{{348, 0, 256, 256}}}},
        {"the caret moved",
         [](PaintPlan& p) {
             p.cursor = ViewRect{210, 100, 0, 20};
         },
         Rects{{{200, 100, 0, 20}, {210, 100, 0, 20}}}},
        {"a selection",
         [](PaintPlan& p) {
             p.selection_rects = {{100, 100, 50, 20}};
         },
         Rects{{{100, 100, 50, 20}}}},
        {"the pages moved", [](PaintPlan& p) { p.pages[0].y = -10; }, std::nullopt},
        {"the visible area moved",
         [](PaintPlan& p) {
             for (auto& t : p.tiles) t.clip.height = 690;
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        PaintPlan after = before;
        c.change(after);
        EXPECT_EQ(plan_damage(before, after), c.damage) << c.name;
    }
    // A strip patched in place into the image the last frame showed.
    PaintPlan shown = before;
    shown.tiles[1].image = side_256;
    PaintPlan patched = shown;
    patched.tiles[1].patched_from = side_256.get();
    patched.tiles[1].patched = {20, 94, 256, 113};
    EXPECT_EQ(plan_damage(shown, patched), (Rects{{{368, 94, 236, 19}}}));
}

TEST_F(ElementTest, OverlaysFollowTheirStateAndTheCursorNeedsFocus) {
    ViewElement& e = element();
    view_->selection_rects = {TwipRect{1500, 1500, 3000, 300}};
    view_->cursor = TwipRect{6000, 1500, 0, 300};
    view_->cursor_visible = true;
    view_->shown.reference_marks = {{{1500, 4500, 1500, 300}, 0xff0000, 0},
                                    {{1500, 6000, 1500, 300}, 0x00ff00, 2}};
    view_->graphic_selection = TwipRect{1500, 7500, 1500, 1500};
    QImage unfocused = frame();
    const PaintPlan& plan = e.last_plan();
    EXPECT_EQ(plan.selection_rects.size(), 1u);
    ASSERT_EQ(plan.reference_marks.size(), 1u);  // the mark on part 2 is not shown on part 0
    EXPECT_EQ(plan.handles.size(), 8u);
    ASSERT_TRUE(plan.cursor);
    QColor focus = vorn_widgets::theme::Theme::global().palette.focus.qcolor();
    QPoint caret(static_cast<int>(plan.cursor->x), static_cast<int>(plan.cursor->y + 5));
    EXPECT_NE(unfocused.pixelColor(caret).rgb(), focus.rgb());
    QApplication::setActiveWindow(&e);
    e.setFocus();
    ASSERT_TRUE(wait_until([&] { return e.hasFocus(); }));
    QImage focused = frame();
    EXPECT_EQ(focused.pixelColor(caret).rgb(), focus.rgb());
    QPoint selected(static_cast<int>(plan.selection_rects[0].x + 5),
                    static_cast<int>(plan.selection_rects[0].y + 5));
    EXPECT_EQ(focused.pixelColor(selected), unfocused.pixelColor(selected));
    EXPECT_NE(focused.pixelColor(selected).rgb(), QColor(Qt::white).rgb());
}

TEST_F(ElementTest, AFrameDrawsTheTilesItHasAndLogsTheFirstOnce) {
    frame();
    EXPECT_TRUE(logged("lok: first tile drawn", "vorn_lok::view::render").empty());
    // Tiles of 0xff bytes: white; the page is centred with the sunken background on both sides.
    ASSERT_TRUE(wait_until([&] { return view_->cache.tiles.size() >= 12; }));
    QImage shot = frame();
    frame();
    EXPECT_EQ(logged("lok: first tile drawn", "vorn_lok::view::render").size(), 1u);
    QColor sunken = vorn_widgets::theme::Theme::global().palette.sunken.qcolor();
    EXPECT_EQ(shot.pixelColor(10, 350).rgb(), sunken.rgb());
    EXPECT_EQ(shot.pixelColor(500, 350).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(element().last_plan().pages.size(), 1u);
    EXPECT_FLOAT_EQ(element().last_plan().pages[0].x, 92);  // (1000 − 816) ÷ 2
}

TEST_F(ElementTest, AScaleChangeEmptiesTheCacheAndKeepsTheScroll) {
    frame();
    ASSERT_TRUE(wait_until([&] { return view_->cache.tiles.size() >= 12; }));
    view_->geometry.scroll_y = 2000;
    view_->geometry.scale_factor = 2;  // as if the last frame was on a screen of scale 2
    frame();
    EXPECT_EQ(view_->geometry.scale_factor, 1);
    EXPECT_EQ(view_->geometry.scroll_y, 2000);
    EXPECT_TRUE(std::none_of(view_->cache.tiles.begin(), view_->cache.tiles.end(),
                             [](const auto& t) { return t.second.image->width() != 256; }));
}

TEST_F(ElementTest, ZoomStepsEmptyTheCacheOnlyWhenTheZoomMoves) {
    frame();
    ASSERT_TRUE(wait_until([&] { return view_->cache.tiles.size() >= 12; }));
    view_->zoom_to(1.00005f);
    EXPECT_GE(view_->cache.tiles.size(), 12u);
    EXPECT_EQ(zoomed_, 1);
    view_->zoom_step(true);
    EXPECT_FLOAT_EQ(view_->geometry.zoom, 1.25f);
    EXPECT_TRUE(view_->cache.tiles.empty());
    EXPECT_EQ(zoomed_, 2);
    EXPECT_EQ(logged("lok: zoom 125%", "vorn_lok::view").size(), 1u);
    std::size_t before = engine_->calls().size();
    frame();
    ASSERT_TRUE(engine_->wait_for_calls(before + 2));
    EXPECT_EQ(calls_from(before)[0], "area 0 1050 12000 8400 320 3840");
}

TEST_F(ElementTest, ARetiredTileStaysWhileAPaintHoldsItAndGoesAtTheFrameAfterItIsLetGo) {
    frame();
    ASSERT_TRUE(wait_until([&] { return view_->cache.tiles.size() >= 12; }));
    frame();
    std::vector<std::weak_ptr<const QImage>> old;
    for (const auto& tile : element().last_plan().tiles) old.push_back(tile.image);
    ASSERT_GE(old.size(), 12u);
    auto alive = [&] { return std::count_if(old.begin(), old.end(), [](auto& w) { return !w.expired(); }); };

    const std::size_t cached = view_->cache.tiles.size();
    view_->zoom_step(true);
    EXPECT_TRUE(view_->cache.tiles.empty());
    EXPECT_EQ(view_->cache.retired.size(), cached);
    // The last frame's plan still holds every old tile when the next frame releases, and that frame keeps
    // the last one up while the new tiles are painted.
    frame();
    EXPECT_EQ(alive(), std::ssize(old));
    EXPECT_EQ(view_->cache.retired.size(), old.size());
    // Another holder keeps its one; the others go at the frame after the one that let the old plan go.
    std::shared_ptr<const QImage> held = old.front().lock();
    // Frames go on until the old plan is let go: when that comes depends on when the lane applies the new
    // area and the new tiles come.
    ASSERT_TRUE(wait_until([&] {
        frame();
        return alive() == 1;
    }));
    EXPECT_EQ(view_->cache.retired.size(), 1u);
    held.reset();
    EXPECT_EQ(alive(), 1);
    frame();
    EXPECT_EQ(alive(), 0);
    EXPECT_EQ(view_->cache.retired.size(), 0u);
}

TEST_F(ElementTest, ScrollBarsShowWhereThePageContinuesAndTheirThumbsScrollBothWays) {
    using vorn_widgets::layout::scroll::Scrollbar;
    // A letter page (816 × 1056 px at zoom 1) in a view narrower and shorter than it, as beside the panes.
    element().resize(560, 600);
    frame();
    auto* across = element().findChild<Scrollbar*>("scrollbar-x");
    auto* down = element().findChild<Scrollbar*>("scrollbar-y");
    ASSERT_TRUE(across && down);
    EXPECT_TRUE(across->shown());
    EXPECT_TRUE(down->shown());
    EXPECT_EQ(across->geometry().bottom(), element().height() - 1);
    EXPECT_EQ(down->geometry().right(), element().width() - 1);
    EXPECT_LT(across->thumb_rect().width(), across->width());
    EXPECT_LT(down->thumb_rect().height(), down->height());

    // A drag of a thumb past the end of its track scrolls to the end of the page, and back.
    auto drag = [](Scrollbar* bar, QPointF by) {
        const QPointF from = bar->thumb_rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, from, bar->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        for (QPointF at : {from + by / 2, from + by}) {
            QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, from + by, bar->mapToGlobal(from + by),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
    };
    drag(across, QPointF(1000, 0));
    frame();
    EXPECT_EQ(view_->geometry.scroll_x, 12240 - 560 * 15);
    EXPECT_EQ(across->thumb_rect().right(), across->width());
    drag(down, QPointF(0, 2000));
    frame();
    EXPECT_EQ(view_->geometry.scroll_y, 15840 - 600 * 15);
    drag(across, QPointF(-1000, 0));
    drag(down, QPointF(0, -2000));
    frame();
    EXPECT_EQ(view_->geometry.scroll_x, 0);
    EXPECT_EQ(view_->geometry.scroll_y, 0);

    // A page that fits the width is centred and has no bar across.
    element().resize(1000, 600);
    frame();
    EXPECT_FALSE(across->shown());
    ASSERT_EQ(element().last_plan().pages.size(), 1u);
    const ViewRect page = element().last_plan().pages[0];
    EXPECT_FLOAT_EQ(page.x + page.width / 2, 500);
}

TEST_F(ElementTest, AZoomCommandKeepsTheTextCursorWhereItIsOnScreen) {
    element().resize(560, 600);
    frame();
    view_->cursor = TwipRect{6000, 3000, 0, 276};
    const ViewRect before = view_->window_rect_of(*view_->cursor);
    for (bool up : {true, true, false}) {
        view_->zoom_step(up);
        frame();
        const ViewRect now = view_->window_rect_of(*view_->cursor);
        EXPECT_NEAR(now.x, before.x, 1) << view_->geometry.zoom;
        EXPECT_NEAR(now.y, before.y, 1) << view_->geometry.zoom;
    }
    view_->zoom_to(1);
    frame();
    EXPECT_EQ(view_->geometry.scroll_x, 0);
    EXPECT_EQ(view_->geometry.scroll_y, 0);
}

TEST_F(ElementTest, RevealScrollsAndClicksAtTheLeftEdgeHalfWayDown) {
    for (std::int32_t height : {300, 301}) {
        std::size_t from = engine_->calls().size();
        view_->reveal(TwipRect{1000, 2000, 10, height});
        EXPECT_EQ(inputs_after(from),
                  (std::vector<std::string>{"mouse 0 1000 2150 1 1 0", "mouse 1 1000 2150 1 1 0"}));
    }
    EXPECT_FALSE(logged("lok: reveal at 1000,2000", "vorn_lok::view").empty());
}

TEST_F(ElementTest, BoundKeysRunTheViewsActionsOnlyWithTheViewFocused) {
    using vorn_qt::testing::send_keys;
    ViewElement& e = element();
    frame();
    ASSERT_TRUE(settled());
    struct Case {
        const char* keys;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"secondary-c", {"copy 0"}},     {"secondary-x", {"copy 1"}},   {"secondary-v", {"paste"}},
        {"tab", {"key 0 1282"}},         {"shift-tab", {"key 0 5378"}}, {"left", {"key 0 1026"}},
        {"secondary-z", {"key 0 8729"}},
    };
    for (const Case& c : cases) {
        std::size_t from = engine_->calls().size();
        send_keys(&e, c.keys);
        EXPECT_EQ(inputs_after(from), c.want) << c.keys;
    }
    // Focus elsewhere: the view's bindings do not apply.
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    std::size_t from = engine_->calls().size();
    std::uint64_t queued = view_->inputs_queued;
    send_keys(&other, "secondary-c");
    send_keys(&other, "tab");
    EXPECT_EQ(view_->inputs_queued, queued);
    EXPECT_EQ(inputs_after(from), std::vector<std::string>{});
}

TEST_F(ElementTest, TypedTextGoesThroughTheTextPath) {
    ViewElement& e = element();
    frame();
    ASSERT_TRUE(settled());
    std::size_t from = engine_->calls().size();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QKeyEvent e_acute(QEvent::KeyPress, 0xc9, Qt::NoModifier, "é");
    for (QKeyEvent* k : {&a, &space, &e_acute}) QCoreApplication::sendEvent(&e, k);
    EXPECT_EQ(inputs_after(from), (std::vector<std::string>{"text 0 a", "text 2 ", "text 0  ", "text 2 ",
                                                            "text 0 é", "text 2 "}));
}

TEST_F(ElementTest, CompletionTakesTabAndUpDownWhileCandidatesShow) {
    // Rows show shortest name first: SUM, SUMIF, SUMSQ. Tab and the moves count in that order.
    functions({{"SUMIF", "SUMIF(Range; Criteria)", "Adds some"},
               {"SUM", "SUM(Number 1; ...)", "Adds"},
               {"SUMSQ", "SUMSQ(Number 1)", "Squares"}});
    auto bare = [](const char* name, bool shift = false) {
        Keystroke k;
        k.key = name;
        k.shift = shift;
        return k;
    };
    std::size_t from = engine_->calls().size();
    on_next_field(*view_);  // the top row
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(on_key_down(*view_, bare("down")));
    EXPECT_EQ(view_->completion_index, 0u);
    EXPECT_TRUE(on_key_down(*view_, bare("up")));
    EXPECT_EQ(view_->completion_index, 2u);
    EXPECT_TRUE(on_key_down(*view_, bare("down")));
    EXPECT_TRUE(on_key_down(*view_, bare("down")));
    EXPECT_EQ(view_->completion_index, 1u);
    EXPECT_TRUE(on_key_down(*view_, bare("down", true)));  // Shift+Down goes to the engine
    EXPECT_TRUE(on_key_down(*view_, bare("enter")));       // Enter too: only Tab and a pick accept
    on_next_field(*view_);
    EXPECT_EQ(inputs_after(from),
              (std::vector<std::string>{"complete SUM", "key 0 5120", "key 0 1280", "complete SUMIF"}));
    EXPECT_TRUE(was_logged(Level::Info, "vorn_lok::view::formula", "lok: completes SUM"));
    EXPECT_TRUE(was_logged(Level::Info, "vorn_lok::view::formula", "lok: completes SUMIF"));

    from = engine_->calls().size();
    on_completion_picked(*view_, 2);
    functions({});
    on_next_field(*view_);
    EXPECT_EQ(inputs_after(from), (std::vector<std::string>{"complete SUMSQ", "key 0 1282"}));
}

TEST_F(ElementTest, AFormulaHintShowsUnderTheCellCursorOnlyInASheet) {
    ViewElement& e = element();
    frame();
    QWidget* hints = vorn_qt::testing::find_by_id(&e, "lok-view-hints");
    view_->shown.formula_usage = "SUM(\u25BANumber 1; Number 2) : Adds.";
    Q_EMIT view_->view_changed();
    EXPECT_FALSE(hints->isVisible());  // no cell cursor: a text document
    view_->shown.cell_cursor = TwipRect{1500, 3000, 1500, 300};
    Q_EMIT view_->view_changed();
    ASSERT_TRUE(hints->isVisible());
    // The popup's surface, inside the room its shadow takes, starts at the cell's bottom-left corner.
    ViewRect cell = view_->window_rect_of(*view_->shown.cell_cursor);
    const QMargins room = vorn_widgets::primitives::Panel::shadow_room();
    EXPECT_EQ(hints->pos() + QPoint(room.left(), room.top()),
              QPointF(cell.x, cell.y + cell.height).toPoint() - e.mapTo(e.window(), QPoint()));
    auto* usage = static_cast<hints::SignatureHelp*>(vorn_qt::testing::find_by_id(hints, "lok-view-usage"));
    ASSERT_TRUE(usage && usage->isVisible());
    EXPECT_EQ(find_text(usage, "signature"), "SUM(Number 1; Number 2)");
    EXPECT_EQ(find_text(usage, "documentation"), "Adds.");
    // "Number 1", and only it, is bold and underlined.
    std::vector<std::size_t> marked;
    for (const auto& run : usage->label_runs()) {
        if (run.style.font_weight != 700) continue;
        EXPECT_TRUE(run.style.underline) << run.start;
        for (std::size_t b = run.start; b < run.end; ++b) marked.push_back(b);
    }
    EXPECT_EQ(marked, (std::vector<std::size_t>{4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_FALSE(vorn_qt::testing::find_by_id(usage, "previous")->isVisible());  // one signature: no paging
    ASSERT_TRUE(frame().save(
        QString::fromStdString((vorn_qt::testing::screenshot_dir() / "view-formula-usage.png").string()),
        "PNG"));

    functions({{"SUM", "SUM()", ""}, {"SUMIF", "SUMIF()", ""}, {"SUMSQ", "SUMSQ()", ""}});
    Q_EMIT view_->view_changed();
    EXPECT_TRUE(vorn_qt::testing::find_by_id(hints, "lok-view-functions")->isVisible());
    EXPECT_FALSE(usage->isVisible());
    functions({});
    view_->shown.formula_usage = "SUM(Number 1)";  // no marker: nothing to show
    Q_EMIT view_->view_changed();
    EXPECT_FALSE(hints->isVisible());
}

TEST_F(ElementTest, TheCompletionRowsShowSignatureAndDescriptionAndAClickAcceptsThatRow) {
    ViewElement& e = element();
    frame();
    view_->shown.cell_cursor = TwipRect{1500, 3000, 1500, 300};
    functions(
        {{"SUMIF", "SUMIF(Range; Criteria; Sum_range)", "Totals the cells that meet the criteria."},
         {"SUM", "SUM(Number 1; Number 2; ...)", "Returns the sum of all arguments."},
         {"SUMSQ", "SUMSQ(Number 1; Number 2; ...)", "Returns the sum of the squares of the arguments."}});
    Q_EMIT view_->view_changed();
    auto* menu = static_cast<hints::CompletionMenu*>(
        vorn_qt::testing::find_by_id(&e, "lok-view-hints/lok-view-functions"));
    ASSERT_TRUE(menu && menu->isVisible());
    ASSERT_EQ(menu->rows().size(), 3u);
    EXPECT_EQ(menu->rows()[0].item,
              (hints::CompletionItem{"SUM", "SUM(Number 1; Number 2; ...)",
                                     "Returns the sum of all arguments.", hints::CompletionKind::Function}));
    EXPECT_EQ(menu->rows()[1].item.label, "SUMIF");
    EXPECT_EQ(menu->shown_selection(), 0u);
    // The selected row's signature and description beside the list.
    QWidget* documentation = vorn_qt::testing::find_by_id(menu, "documentation");
    ASSERT_TRUE(documentation->isVisible());
    EXPECT_EQ(find_text(documentation, "detail"), "SUM(Number 1; Number 2; ...)");
    EXPECT_EQ(find_text(documentation, "text"), "Returns the sum of all arguments.");
    QImage shot = frame();
    ASSERT_TRUE(shot.save(
        QString::fromStdString((vorn_qt::testing::screenshot_dir() / "view-formula-completion.png").string()),
        "PNG"));

    std::size_t from = engine_->calls().size();
    vorn_qt::testing::click(vorn_qt::testing::find_by_id(menu, "item-1"));
    EXPECT_EQ(inputs_after(from), (std::vector<std::string>{"complete SUMIF"}));
    EXPECT_EQ(view_->completion_index, 1u);
    EXPECT_EQ(logged("lok: completes SUMIF", "vorn_lok::view::formula").size(), 1u);
    EXPECT_EQ(menu->shown_selection(), 1u);
}

TEST_F(ElementTest, TheInputMethodComposesThenCommits) {
    ViewElement& e = element();
    frame();
    ASSERT_TRUE(settled());
    auto preedit = [&](const QString& text) {
        QList<QInputMethodEvent::Attribute> attrs{
            {QInputMethodEvent::Cursor, static_cast<int>(text.size()), 1}};
        QInputMethodEvent ev(text, attrs);
        QCoreApplication::sendEvent(&e, &ev);
    };
    std::size_t from = engine_->calls().size();
    preedit("n");
    preedit("ni");
    ASSERT_TRUE(view_->marked_text);
    EXPECT_EQ(view_->marked_text->selected, (Utf16Range{2, 2}));
    EXPECT_EQ(e.inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    EXPECT_EQ(e.inputMethodQuery(Qt::ImAnchorPosition).toInt(), 2);
    // An input method that selects its whole composition hears that selection back.
    {
        QList<QInputMethodEvent::Attribute> attrs{{QInputMethodEvent::Cursor, 2, 1},
                                                  {QInputMethodEvent::Selection, 0, 2, QVariant()}};
        QInputMethodEvent ev("ni", attrs);
        QCoreApplication::sendEvent(&e, &ev);
    }
    EXPECT_EQ(view_->marked_text->selected, (Utf16Range{0, 2}));
    EXPECT_EQ(e.inputMethodQuery(Qt::ImAnchorPosition).toInt(), 0);
    EXPECT_EQ(e.inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    QInputMethodEvent commit;
    commit.setCommitString("你");
    QCoreApplication::sendEvent(&e, &commit);
    EXPECT_FALSE(view_->marked_text);
    EXPECT_EQ(inputs_after(from),
              (std::vector<std::string>{"text 0 n", "text 0 ni", "text 0 ni", "text 0 你", "text 2 "}));

    // Cleared to empty, and a composition left behind by focus: each ends with the end flag.
    from = engine_->calls().size();
    preedit("ni");
    QInputMethodEvent cleared;
    QCoreApplication::sendEvent(&e, &cleared);
    preedit("ha");
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    e.setFocus();
    other.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(inputs_after(from), (std::vector<std::string>{"text 0 ni", "text 0 ", "text 2 ", "text 0 ha",
                                                            "text 0 ha", "text 2 "}));
}

TEST_F(ElementTest, TheCandidateWindowGoesToTheTextCursor) {
    ViewElement& e = element();
    frame();
    EXPECT_EQ(e.inputMethodQuery(Qt::ImCursorRectangle).toRect(), QRect());
    view_->cursor = TwipRect{1500, 3000, 0, 300};
    QRect r = e.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    ViewRect anchor = *view_->menu_anchor();
    EXPECT_EQ(r.topLeft(), QPoint(static_cast<int>(anchor.x), static_cast<int>(anchor.y)));
    EXPECT_EQ(r.height(), 20);
}

}  // namespace
