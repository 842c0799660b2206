// The document view on a scripted engine: input numbering and the editing test, text entry, the lane's
// order and results, the tile cache and the edit clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/scripted_view_test.hpp"

using namespace vorn_lok::view;
using vorn_lok::client::CommandCall;
using vorn_lok::client::TwipRect;
using vorn_lok::view::testing::ScriptedViewTest;
using vorn_platform::logging::Level;

namespace {

constexpr std::int32_t kShift = 0x1000;
constexpr std::int32_t kControl = 0x2000;

class ViewTest : public ScriptedViewTest {
  protected:
    void SetUp() override {
        ScriptedViewTest::SetUp();
        make_view(DocumentInfo{12000, 40000, {}});
    }
    // A tile result as the lane would send it, at the view's zoom and scale.
    void tile_back(TileKey key, std::uint64_t counter, std::size_t bytes = 256 * 256 * 4) {
        std::vector<LaneResult> batch;
        batch.push_back(TileResult{key, view_->geometry.zoom, view_->geometry.scale_factor,
                                   vorn_lok::client::TileReply{counter, vorn_ipc::Bytes(bytes, 0x80)}});
        view_->apply_lane_results(std::move(batch));
    }
};

TEST(ViewInputs, TheEditingTestTellsEditsFromNavigation) {
    struct Case {
        const char* name;
        ViewInput input;
        bool editing;
    };
    const Case cases[] = {
        {"down", input::Key{0, 1024}, false},
        {"shift page down", input::Key{0, 1031 | kShift}, false},
        {"control home", input::Key{0, 1028 | kControl}, false},
        {"escape", input::Key{27, 1281}, false},
        {"return", input::Key{13, 1280}, true},
        {"tab", input::Key{9, 1282}, true},
        {"backspace", input::Key{8, 1283}, true},
        {"delete", input::Key{0, 1286}, true},
        {"letter", input::Key{'a', 0}, true},
        {"mouse", input::Mouse{0, 10, 10, 1, 1, 0}, false},
        {"text", input::Text{"a", false}, true},
        {"copy", input::Copy{false}, false},
        {"cut", input::Copy{true}, true},
        {"paste", input::Paste{}, true},
        {"complete", input::CompleteFunction{"SUM"}, true},
        {"theme", input::Theme{"COLOR_SCHEME_VORN_LIGHT"}, false},
        {"no commands", input::Commands{}, false},
        {"select all twice",
         input::Commands{std::nullopt, {{"edit.select_all", {}}, {"edit.select_all", {}}}}, false},
        {"select all and bold", input::Commands{std::nullopt, {{"edit.select_all", {}}, {"format.bold", {}}}},
         true},
        {"graphic drag", input::GraphicDrag{1, 2, 3, 4}, true},
        {"view area", input::ViewArea{0, 0, 100, 100, 256, 3840}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(counts_as_editing(c.input), c.editing) << c.name;
}

TEST_F(ViewTest, InputsAreNumberedInPushOrderAndOnlyEditsMoveTheEditingMark) {
    view_->push_input(input::Key{'a', 0});
    view_->push_input(input::Key{0, 1027});
    view_->push_input(input::Mouse{0, 1, 2, 1, 1, 0});
    EXPECT_EQ(view_->inputs_queued, 3u);
    EXPECT_EQ(view_->last_editing_input, 1u);
    ASSERT_TRUE(settled());
    EXPECT_EQ(view_->edits_applied, 1u);
    EXPECT_EQ(sent(), (std::vector<std::string>{"key 97 0", "key 0 1027", "mouse 0 1 2 1 1 0"}));
    // A document without pages still makes a working view.
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Info, "vorn_lok::view", "lok: 0 pages"));
}

TEST_F(ViewTest, ACommandNamingANumberIsRefusedAndNothingIsQueued) {
    const std::vector<std::string> two{"2", "2"};
    ASSERT_TRUE(view_->run_command("table.insert", two));
    EXPECT_EQ(view_->inputs_queued, 1u);

    const std::vector<std::string> part{"3"};
    auto numbered =
        std::find_if(vorn_lok::commands::command_table().begin(), vorn_lok::commands::command_table().end(),
                     [&](const auto& spec) { return vorn_lok::commands::needs_revision_check(spec, part); });
    ASSERT_NE(numbered, vorn_lok::commands::command_table().end());
    auto refused = view_->run_command(numbered->id, part);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              std::string(numbered->id) + " names something by number; run it at the state it was read");

    auto unknown = view_->run_command("no.such", {});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message, "no command no.such");
    EXPECT_EQ(view_->inputs_queued, 1u);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sent(), (std::vector<std::string>{"commands table.insert(2,2)"}));
}

TEST_F(ViewTest, ReviewCommandsRunBoundToTheirRevisionOrNotAtAll) {
    auto bound = engine_->handle();
    bound.revision_stamp = 9;
    ASSERT_TRUE(view_->select_review_range(bound, {{"edit.select_all", {}}}));
    ASSERT_FALSE(view_->select_review_range(bound, {{"edit.select_all", {}}, {"no.such", {}}}));
    EXPECT_EQ(view_->inputs_queued, 1u);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sent(), (std::vector<std::string>{"commands@9 edit.select_all()"}));
}

TEST_F(ViewTest, TypingAndCompositionPushTextAndCloseTheComposition) {
    view_->type_text("é");
    view_->replace_and_mark_text(std::nullopt, "ni", std::nullopt);
    ASSERT_TRUE(view_->marked_text);
    EXPECT_EQ(*view_->marked_text, (MarkedText{"ni", {2, 2}}));
    // Replacing the composition's second unit keeps its start.
    view_->replace_and_mark_text(Utf16Range{1, 2}, "你", Utf16Range{0, 1});
    EXPECT_EQ(*view_->marked_text, (MarkedText{"n你", {1, 2}}));
    view_->replace_and_mark_text(std::nullopt, "", std::nullopt);
    EXPECT_FALSE(view_->marked_text);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sent(), (std::vector<std::string>{"text 0 é", "text 2 ", "text 0 ni", "text 0 n你", "text 0 ",
                                                "text 2 "}));
}

TEST(ViewText, TextForRangeClampsAndNeverSplitsACharacter) {
    const std::optional<MarkedText> marked = MarkedText{"a😀b", {0, 0}};
    struct Case {
        Utf16Range asked;
        std::string text;
        Utf16Range range;
    };
    const Case cases[] = {
        {{1, 3}, "😀", {1, 3}},
        {{2, 10}, "b", {2, 4}},
        {{0, 4}, "a😀b", {0, 4}},
        {{3, 1}, "", {3, 1}},
    };
    for (const auto& c : cases) {
        auto got = text_for_range(marked, c.asked);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->first, c.text) << c.asked.start << ".." << c.asked.end;
        EXPECT_EQ(got->second, c.range) << c.asked.start << ".." << c.asked.end;
    }
    EXPECT_FALSE(text_for_range(std::nullopt, {0, 1}));
}

TEST_F(ViewTest, TheLaneRunsEveryWaitingInputBeforeAnyTile) {
    engine_->hold();
    engine_->set_tiles(0);
    view_->push_input(input::Key{'x', 0});
    ASSERT_TRUE(engine_->wait_for_calls(1));
    view_->request_tile({0, 0});
    view_->request_tile({1, 0});
    view_->push_input(input::Key{'y', 0});
    view_->push_input(input::ViewArea{0, 0, 3840, 3840, 256, 3840});
    engine_->release();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(wait_until([&] { return view_->cache.in_flight.empty(); }));
    // The visible-area change reads no revision.
    EXPECT_EQ(engine_->calls(),
              (std::vector<std::string>{"key 120 0", "revision", "key 121 0", "revision",
                                        "area 0 0 3840 3840 256 3840", "tile 0 0 7680 3840 512 256"}));
    EXPECT_EQ(view_->cache.tiles.size(), 2u);
}

TEST_F(ViewTest, InputResultsAdvanceTheCountersAndRaiseTheRevision) {
    engine_->set_revision(4);
    view_->push_input(input::Text{"a", false});
    view_->push_input(input::Text{"", true});
    ASSERT_TRUE(settled());
    EXPECT_EQ(view_->edits_applied, 2u);
    EXPECT_EQ(view_->revision, 6u);
    EXPECT_GE(changes_, 1);
}

TEST_F(ViewTest, TypedTextAndItsEndRunTogetherWithOneRevisionReadButAnOpenCompositionReadsItsOwn) {
    engine_->set_revision(4);
    engine_->set_revision_moves(true);
    view_->type_text("a");
    view_->replace_and_mark_text(std::nullopt, "n", std::nullopt);
    ASSERT_TRUE(settled());
    EXPECT_EQ(engine_->calls(),
              (std::vector<std::string>{"text 0 a", "text 2 ", "revision", "text 0 n", "revision"}));
    EXPECT_EQ(engine_->typed_together(), 1u) << "the letter's three requests go together";
    // Both inputs of the typed letter carry the revision after both.
    EXPECT_EQ(view_->revision, 7u);
    EXPECT_EQ(view_->inputs_applied, 3u);
    EXPECT_EQ(view_->edits_applied, 3u);
}

TEST_F(ViewTest, AFailedInputIsNoticedAndTheLaneGoesOn) {
    engine_->fail_next("key 97", "the engine said no");
    view_->push_input(input::Key{'a', 0});
    view_->push_input(input::Key{'b', 0});
    ASSERT_TRUE(settled());
    EXPECT_EQ(notices_, (std::vector<std::string>{"the engine said no"}));
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Error, "vorn_lok::view", "lok: input failed (Other)"));
    EXPECT_EQ(sent(), (std::vector<std::string>{"key 97 0", "key 98 0"}));
}

TEST_F(ViewTest, AnUnreadRevisionIsLoggedAndLeavesTheRevisionAndClockAlone) {
    engine_->fail_next("revision", "gone");
    view_->push_input(input::Key{'a', 0});
    ASSERT_TRUE(settled());
    EXPECT_EQ(view_->revision, 0u);
    EXPECT_EQ(view_->clock.state(), EditClock::State::Idle);
    EXPECT_TRUE(
        vorn_qt::testing::was_logged(Level::Warn, "vorn_lok::view::lane", "lok: revision unread: gone"));
}

TEST_F(ViewTest, ACopyKeepsTheLastTextItReturned) {
    engine_->set_copy("first");
    view_->copy(false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(view_->copied_text, "first");
    engine_->set_copy(std::nullopt);
    view_->copy(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(view_->copied_text, "first");
    EXPECT_EQ(sent(), (std::vector<std::string>{"copy 0", "copy 1"}));
}

TEST_F(ViewTest, TheColourSchemeGoesToTheEngineAsTheThemeCommand) {
    view_->push_input(input::Theme{"COLOR_SCHEME_VORN_LIGHT"});
    ASSERT_TRUE(settled());
    EXPECT_TRUE(notices_.empty());
    EXPECT_EQ(sent(), (std::vector<std::string>{"commands view.theme(COLOR_SCHEME_VORN_LIGHT)"}));
}

TEST_F(ViewTest, ABatchOfTilesAndOneInputIsOneChange) {
    std::vector<LaneResult> batch;
    for (std::uint32_t c = 0; c < 10; ++c)
        batch.push_back(TileResult{{c, 0}, 1, 1, vorn_lok::client::TileReply{0, vorn_ipc::Bytes(262144, 1)}});
    view_->inputs_queued = 1;
    batch.push_back(InputResult{1, false, InputOutcome{}});
    int repaints = 0;
    QObject::connect(view_.get(), &LokView::repaint_requested, [&] { repaints += 1; });
    changes_ = 0;
    view_->apply_lane_results(std::move(batch));
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(view_->cache.tiles.size(), 10u);
    EXPECT_GE(repaints, 1);
}

TEST(ViewLane, TheTimingLineIsAWarningOnlyPastAHundredMilliseconds) {
    vorn_platform::logging::capture_log::capture("trace");
    vorn_platform::logging::capture_log::clear();
    log_input_timing(3, 90, 110);
    log_input_timing(4, 40, 90);
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Warn, "vorn_lok::view::lane",
                                             "lok: input 3 waited 90, took 110 ms"));
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Debug, "vorn_lok::view::lane",
                                             "lok: input 4 waited 40, took 90 ms"));
}

TEST(LaneActivity, ReadsWaitForQueuedWorkAndForTheLastEditToSettle) {
    using namespace std::chrono;
    LaneActivity lanes;
    EXPECT_TRUE(lanes.wait_quiet(milliseconds(0)));
    lanes.queued(2);
    EXPECT_FALSE(lanes.wait_quiet(milliseconds(1)));
    lanes.finished(LaneActivity::Work::Other);
    EXPECT_FALSE(lanes.wait_quiet(milliseconds(1)));
    std::atomic<bool> quiet = false;
    std::thread reader([&] { quiet = lanes.wait_quiet(seconds(30)); });
    const auto edited = steady_clock::now();
    lanes.finished(LaneActivity::Work::Edit);
    reader.join();
    EXPECT_TRUE(quiet);
    EXPECT_GE(steady_clock::now() - edited, LaneActivity::kEditQuiet);
}

TEST(LaneActivity, ReadsLetTheViewAnswerAPageDownFirst) {
    using namespace std::chrono;
    LaneActivity lanes;
    lanes.queued(1);
    const auto ran = steady_clock::now();
    lanes.finished(LaneActivity::Work::Input);
    EXPECT_TRUE(lanes.wait_idle(milliseconds(0))) << "nothing queued";
    EXPECT_TRUE(lanes.wait_quiet(seconds(30)));
    EXPECT_GE(steady_clock::now() - ran, LaneActivity::kInputQuiet);
    // Tiles and a pointer moving over the page leave the reads alone.
    lanes.queued(1);
    lanes.finished(LaneActivity::Work::Other);
    EXPECT_TRUE(lanes.wait_quiet(milliseconds(0)));
}

TEST(LaneActivity, AQueueThatGoesWithItsViewTakesItsWorkAlong) {
    LaneActivity lanes;
    {
        LaneInbox inbox(lanes);
        inbox.send(vorn_lok::view::TileRequest{{0, 0}});
        inbox.send(vorn_lok::view::QueuedInput{input::Key{'x', 0}, 1, std::chrono::steady_clock::now()});
        EXPECT_FALSE(lanes.wait_quiet(std::chrono::milliseconds(1)));
        inbox.close();
    }
    EXPECT_TRUE(lanes.wait_quiet(std::chrono::milliseconds(0)));
}

TEST(LaneInbox, TilesSentAheadGoFirstInTheirOrderAndAWaitingOneMovesUpWithThem) {
    using vorn_lok::view::TileRequest;
    LaneActivity lanes;
    LaneInbox inbox(lanes);
    for (std::uint32_t column = 0; column < 4; ++column) inbox.send(TileRequest{{column, 0}});
    inbox.send_ahead(TileRequest{{9, 9}});
    EXPECT_TRUE(inbox.hurry({2, 0}));
    EXPECT_TRUE(inbox.hurry({9, 9})) << "already ahead: it keeps its place";
    auto key_of = [&](std::optional<LaneInbox::Item> item) {
        return item ? std::get<TilePaint>(*item).first : TileKey{99, 99};
    };
    EXPECT_EQ(key_of(inbox.take()), (TileKey{9, 9}));
    EXPECT_FALSE(inbox.hurry({9, 9})) << "the lane has it";
    inbox.send_ahead(TileRequest{{7, 7}});
    // A newer invalidation's tiles go before those of the one before.
    inbox.begin_ahead();
    EXPECT_TRUE(inbox.hurry({3, 0}));
    inbox.send_ahead(TileRequest{{8, 8}});
    inbox.send(vorn_lok::view::QueuedInput{input::Key{'x', 0}, 1, std::chrono::steady_clock::now()});
    EXPECT_TRUE(std::holds_alternative<vorn_lok::view::QueuedInput>(*inbox.take())) << "inputs go first";
    std::vector<TileKey> order;
    for (int i = 0; i < 4; ++i) order.push_back(key_of(inbox.take()));
    // (2, 0) takes the waiting (0, 0) and (1, 0) along into one paint.
    EXPECT_EQ(order, (std::vector<TileKey>{{3, 0}, {8, 8}, {0, 0}, {7, 7}}));
    inbox.close();
}

TEST(LaneInbox, TilesWaitingSideBySideArePaintedTogether) {
    using vorn_lok::view::TileRequest;
    struct Case {
        const char* name;
        std::vector<TileRequest> waiting;
        std::vector<TileRequest> ahead;
        std::vector<TilePaint> paints;
    };
    auto at = [](std::uint32_t c, std::uint32_t r, float zoom = 1) { return TileRequest{{c, r}, zoom, 1}; };
    auto strip = [](std::uint32_t c, std::uint32_t r, TilePart part) {
        return TileRequest{{c, r}, 1, 1, part};
    };
    auto of = [](TileKey first, std::uint32_t columns, std::uint32_t rows, TilePart area) {
        return TilePaint{first, columns, rows, 1, 1, area};
    };
    std::vector<TileRequest> long_row;
    for (std::uint32_t c = 0; c < 10; ++c) long_row.push_back(at(c, 0));
    const Case cases[] = {
        {"a line", {at(0, 0), at(1, 0), at(2, 0)}, {}, {{{0, 0}, 3, 1}}},
        {"a block, column by column", {at(1, 4), at(1, 5), at(2, 4), at(2, 5)}, {}, {{{1, 4}, 2, 2}}},
        {"rows of a screen",
         {at(1, 4), at(1, 5), at(1, 6), at(2, 4), at(2, 5), at(2, 6), at(3, 4), at(3, 5), at(3, 6)},
         {},
         {{{1, 4}, 3, 2}, {{1, 6}, 3, 1}}},
        {"a gap", {at(0, 0), at(2, 0)}, {}, {{{0, 0}, 1, 1}, {{2, 0}, 1, 1}}},
        {"the left of the first too", {at(1, 0), at(0, 0)}, {}, {{{0, 0}, 2, 1}}},
        {"a row that is not whole stays",
         {at(0, 0), at(1, 0), at(0, 1)},
         {},
         {{{0, 0}, 2, 1}, {{0, 1}, 1, 1}}},
        {"another zoom", {at(0, 0), at(1, 0, 2)}, {}, {{{0, 0}, 1, 1}, {{1, 0}, 1, 1, 2, 1}}},
        {"sent ahead alone",
         {at(0, 0), at(2, 0)},
         {at(1, 0)},
         {{{1, 0}, 1, 1}, {{0, 0}, 1, 1}, {{2, 0}, 1, 1}}},
        {"ahead together", {at(0, 1)}, {at(0, 0), at(1, 0)}, {{{0, 0}, 2, 1}, {{0, 1}, 1, 1}}},
        {"two rows of the view at most", long_row, {}, {{{0, 0}, 8, 1}, {{8, 0}, 2, 1}}},
        {"a typed line's strips",
         {strip(0, 0, {20, 94, 256, 113}), strip(1, 0, {0, 94, 256, 113}), strip(2, 0, {0, 94, 175, 113})},
         {},
         {of({0, 0}, 3, 1, {20, 94, 687, 113})}},
        {"a whole tile and a strip beside it stay apart",
         {at(0, 0), strip(1, 0, {0, 94, 256, 113})},
         {},
         {{{0, 0}, 1, 1}, of({1, 0}, 1, 1, {0, 94, 256, 113})}},
        {"strips that do not line up stay apart",
         {strip(0, 0, {0, 10, 256, 30}), strip(1, 0, {0, 200, 256, 220})},
         {},
         {of({0, 0}, 1, 1, {0, 10, 256, 30}), of({1, 0}, 1, 1, {0, 200, 256, 220})}},
        {"rows in view and the top of the row below",
         {at(0, 0), at(1, 0), strip(0, 1, {0, 0, 256, 188}), strip(1, 1, {0, 0, 256, 188})},
         {},
         {of({0, 0}, 2, 2, {0, 0, 512, 444})}},
        {"at 400 %, one tile at most",
         {{{0, 0}, 4, 1}, {{1, 0}, 4, 1}},
         {},
         {{{0, 0}, 1, 1, 4, 1}, {{1, 0}, 1, 1, 4, 1}}},
    };
    for (const auto& c : cases) {
        LaneActivity lanes;
        LaneInbox inbox(lanes);
        for (const auto& r : c.waiting) inbox.send(r);
        for (const auto& r : c.ahead) inbox.send_ahead(r);
        std::vector<TilePaint> paints;
        for (std::size_t i = 0; i < c.paints.size(); ++i) {
            auto item = inbox.take();
            ASSERT_TRUE(item && std::holds_alternative<TilePaint>(*item)) << c.name;
            paints.push_back(std::get<TilePaint>(*item));
            inbox.finished(LaneActivity::Work::Other, paints.back().tiles());
        }
        EXPECT_EQ(paints, c.paints) << c.name;
        EXPECT_TRUE(lanes.wait_idle(std::chrono::milliseconds(0))) << c.name << ": every tile is taken";
        inbox.close();
    }
}

// After one paint the lane takes the next ones that wait, to send them together, while they stay within
// one paint's pixels and no input waits; the rest stays for later.
TEST(LaneInbox, PaintsThatFollowGoTogetherWithinOnePaintsPixels) {
    using vorn_lok::view::TileRequest;
    LaneActivity lanes;
    LaneInbox inbox(lanes);
    // The margins of three tiles apart (no one paint around them), then two whole tiles.
    inbox.send(TileRequest{{0, 0}, 1, 1, TilePart{0, 0, 18, 256}});
    inbox.send(TileRequest{{2, 0}, 1, 1, TilePart{0, 0, 256, 131}});
    inbox.send(TileRequest{{4, 0}, 1, 1, TilePart{0, 0, 45, 256}});
    for (std::uint32_t row = 5; row < 13; ++row) inbox.send(TileRequest{{0, row}});
    auto first = inbox.take();
    ASSERT_TRUE(first && std::holds_alternative<TilePaint>(*first));
    const TilePaint& head = std::get<TilePaint>(*first);
    EXPECT_EQ(head.first, (TileKey{0, 0}));
    const std::uint64_t taken = head.pixels(256);
    EXPECT_EQ(taken, 18u * 256);
    auto second = inbox.take_following_paint(taken);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->first, (TileKey{2, 0}));
    auto third = inbox.take_following_paint(taken + second->pixels(256));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->first, (TileKey{4, 0}));
    // Eight whole tiles are one paint's pixels: they do not fit beside the three, and wait for the next take.
    EXPECT_FALSE(inbox.take_following_paint(taken + second->pixels(256) + third->pixels(256)));
    auto column = inbox.take();
    ASSERT_TRUE(column && std::holds_alternative<TilePaint>(*column));
    EXPECT_EQ(std::get<TilePaint>(*column), (TilePaint{{0, 5}, 1, 8}));

    // An input that waits goes first: no paint follows.
    inbox.send(TileRequest{{7, 0}});
    inbox.send(TileRequest{{9, 0}});
    ASSERT_TRUE(inbox.take());
    inbox.send(vorn_lok::view::QueuedInput{input::Key{'x', 0}, 1, std::chrono::steady_clock::now()});
    EXPECT_FALSE(inbox.take_following_paint(256 * 256));
    EXPECT_TRUE(std::holds_alternative<vorn_lok::view::QueuedInput>(*inbox.take()));
    inbox.close();
}

TEST(ViewTiles, ATileCutFromAPaintOfSeveralShowsItsOwnPixels) {
    // Two tiles of 2 x 2 pixels side by side: a row of the paint is 16 bytes, the right tile starts at 8.
    auto pixels = std::make_shared<vorn_ipc::Bytes>(32);
    for (std::size_t i = 0; i < pixels->size(); ++i) (*pixels)[i] = static_cast<std::uint8_t>(i);
    std::shared_ptr<const QImage> right;
    {
        TileCut cut{pixels, 8, 16};
        right = tile_image(cut, 2);
        EXPECT_FALSE(tile_image(TileCut{pixels, 9, 16}, 2)) << "the last row runs past the paint";
        EXPECT_FALSE(tile_image(TileCut{pixels, 0, 4}, 2)) << "rows shorter than the tile";
    }
    pixels.reset();
    ASSERT_TRUE(right);
    EXPECT_EQ(right->size(), QSize(2, 2));
    // BGRA bytes 8 to 11 make the first pixel; the second row starts 16 bytes on.
    EXPECT_EQ(right->pixel(0, 0), 0x0b0a0908u);
    EXPECT_EQ(right->pixel(1, 1), 0x1f1e1d1cu);
}

TEST_F(ViewTest, AnInvalidatedLineIsPaintedInOneRequestAndEachTileTakesItsPart) {
    view_->cache.visible = {{0, 0}, {1, 0}, {2, 0}};
    for (const TileKey& key : view_->cache.visible) tile_back(key, 0);
    engine_->set_tiles(5);
    const std::size_t from = engine_->calls().size();
    // An image over a paint's pixels is never written: the strip goes into a copy.
    const auto shown = view_->cache.tiles.at({0, 0}).image;
    const TwipRect line{300, 1418, 10000, 275};
    view_->invalidate_tiles(1, 5, false, std::span(&line, 1));
    ASSERT_TRUE(wait_until([&] { return view_->cache.in_flight.empty(); }));
    const auto calls = engine_->calls();
    // Only the line's strip across the three tiles: pixels 20 to 687 by 94 to 113, out to whole pixels.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end()),
              (std::vector<std::string>{"tile 300 1410 10005 285 667 19"}));
    for (const TileKey& key : view_->cache.visible) {
        const auto& entry = view_->cache.tiles.at(key);
        EXPECT_FALSE(entry.stale);
        EXPECT_EQ(entry.patch_at, 5u);
        EXPECT_EQ(entry.image->size(), QSize(256, 256));
    }
    // The strip's pixels (0xff) went into the kept images (0x80), not a pixel more.
    struct Pixel {
        TileKey key;
        int x, y;
        QRgb value;
    };
    const Pixel pixels[] = {
        {{0, 0}, 20, 94, 0xffffffff},   {{0, 0}, 19, 94, 0x80808080},   {{0, 0}, 20, 93, 0x80808080},
        {{0, 0}, 255, 112, 0xffffffff}, {{0, 0}, 20, 113, 0x80808080},  {{1, 0}, 0, 94, 0xffffffff},
        {{1, 0}, 128, 50, 0x80808080},  {{2, 0}, 174, 100, 0xffffffff}, {{2, 0}, 175, 100, 0x80808080}};
    for (const auto& p : pixels)
        EXPECT_EQ(view_->cache.tiles.at(p.key).image->pixel(p.x, p.y), p.value)
            << p.key.column << ": " << p.x << ", " << p.y;
    EXPECT_EQ(shown->pixel(20, 94), 0x80808080u);
    EXPECT_EQ(view_->cache.tiles.at({0, 0}).patched_from, shown);
    // The copy takes the next strips in place, also once a frame shows it (and holds it), and tells the
    // next frame which pixels changed.
    const QImage* copy = view_->cache.tiles.at({0, 0}).image.get();
    const auto in_frame = view_->cache.tiles.at({0, 0}).image;
    view_->cache.tiles.at({0, 0}).patched_from.reset();
    // A paint one byte short lacks the last pixel of the right tile only.
    engine_->set_tiles(6, 667 * 19 * 4 - 1);
    view_->invalidate_tiles(1, 6, false, std::span(&line, 1));
    ASSERT_TRUE(wait_until([&] { return view_->cache.in_flight.empty(); }));
    EXPECT_FALSE(view_->cache.tiles.at({0, 0}).stale);
    EXPECT_EQ(view_->cache.tiles.at({0, 0}).image.get(), copy);
    EXPECT_EQ(view_->cache.tiles.at({0, 0}).patched_from, in_frame);
    EXPECT_EQ(view_->cache.tiles.at({0, 0}).patched, (TilePart{20, 94, 256, 113}));
    // So does a paint of the whole tile.
    tile_back({0, 0}, 7);
    EXPECT_EQ(view_->cache.tiles.at({0, 0}).image.get(), copy);
    EXPECT_EQ(view_->cache.tiles.at({0, 0}).image->pixel(128, 50), 0x80808080u);
    EXPECT_EQ(view_->cache.tiles.at({0, 0}).patched, (TilePart{0, 0, 256, 256}));
    EXPECT_FALSE(view_->cache.tiles.at({1, 0}).stale);
    EXPECT_TRUE(view_->cache.tiles.at({2, 0}).stale);
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Warn, "vorn_lok::view::tiles",
                                             "lok: a tile came back the wrong size"));
}

TEST_F(ViewTest, DroppingTheViewStopsTheLaneBeforeItsQueueIsDone) {
    engine_->hold();
    for (int i = 0; i < 10; ++i) view_->push_input(input::Key{'a', 0});
    ASSERT_TRUE(engine_->wait_for_calls(1));
    view_.reset();
    engine_->release();
    // The lane ends at the result it cannot deliver: the input it was running and its revision read.
    ASSERT_TRUE(engine_->wait_for_calls(2));
    EXPECT_FALSE(engine_->wait_for_calls(3, std::chrono::milliseconds(200)));
}

TEST(ViewTiles, TileSidesFollowZoomAndScale) {
    struct Case {
        float zoom;
        float scale;
        std::uint32_t side;
    };
    const Case cases[] = {{1, 1, 256},
                          {2, 1, 512},
                          {1, 2, 512},
                          {1.25f, 1, 320},
                          {0.25f, 1, 64},
                          {0.0001f, 1, 1},
                          {1e30f, 1, 4294967295u}};
    for (const auto& c : cases) EXPECT_EQ(tile_pixels(c.zoom, c.scale), c.side) << c.zoom << " " << c.scale;
}

TEST(ViewTiles, OverlapIsStrictOnEverySide) {
    struct Case {
        TileKey key;
        TwipRect rect;
        bool overlaps;
    };
    const Case cases[] = {
        {{1, 0}, {3840, 0, 100, 100}, true},    {{0, 0}, {3840, 0, 100, 100}, false},
        {{0, 1}, {0, 0, 100, 3840}, false},     {{0, 0}, {3839, 3839, 1, 1}, true},
        {{2, 2}, {0, 0, 100000, 100000}, true}, {{0, 0}, {-100, -100, 100, 100}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tile_overlaps(c.key, c.rect.x, c.rect.y, c.rect.width, c.rect.height), c.overlaps)
            << c.key.column << "," << c.key.row << " " << c.rect.x << "," << c.rect.y;
}

TEST_F(ViewTest, TilesShorterThanTheirSideAreRefusedAndFullOnesAccepted) {
    tile_back({0, 0}, 0, 262143);
    EXPECT_TRUE(view_->cache.tiles.empty());
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Warn, "vorn_lok::view::tiles",
                                             "lok: a tile came back the wrong size"));
    EXPECT_TRUE(view_->cache.failed.empty());
    tile_back({0, 0}, 0, 262144);
    ASSERT_EQ(view_->cache.tiles.size(), 1u);
    const auto& image = *view_->cache.tiles.at({0, 0}).image;
    EXPECT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    tile_back({1, 0}, 0, 300000);
    EXPECT_EQ(view_->cache.tiles.size(), 2u);
}

TEST_F(ViewTest, InvalidationMarksTouchedTilesStaleAndRefetchesTheVisibleOnes) {
    tile_back({0, 0}, 0);
    tile_back({1, 0}, 0);
    tile_back({5, 5}, 0);
    view_->cache.visible = {{0, 0}, {1, 0}};
    const TwipRect edge{3840, 0, 100, 100};
    view_->invalidate_tiles(1, 6, false, std::span(&edge, 1));
    EXPECT_FALSE(view_->cache.tiles.at({0, 0}).stale);
    EXPECT_TRUE(view_->cache.tiles.at({1, 0}).stale);
    EXPECT_EQ(view_->cache.in_flight, (std::unordered_set<TileKey, TileKeyHash>{{1, 0}}));
    // A stale tile stays shown until its replacement; one painted before the invalidation is dropped.
    ASSERT_TRUE(wait_until([&] { return view_->cache.in_flight.empty(); }));
    EXPECT_TRUE(view_->cache.tiles.at({1, 0}).stale);
    tile_back({1, 0}, 6);
    EXPECT_FALSE(view_->cache.tiles.at({1, 0}).stale);
    view_->invalidate_tiles(1, 7, true, {});
    EXPECT_TRUE(view_->cache.tiles.at({5, 5}).stale);
    EXPECT_EQ(view_->cache.invalidated_at, 7u);
}

TEST_F(ViewTest, ATilePaintedOnceTheEngineCountedAnInvalidationIsNotMadeStaleByIt) {
    // A typed letter: the line's tiles are painted at the first input's count, which the state of the
    // second input (the end of the text) repeats for the same line.
    const TwipRect line{284, 1418, 10771, 275};
    view_->invalidate_tiles(1, 7, false, std::span(&line, 1));
    tile_back({0, 0}, 8);
    view_->cache.visible = {{0, 0}};
    view_->invalidate_tiles(1, 8, false, std::span(&line, 1));
    EXPECT_FALSE(view_->cache.tiles.at({0, 0}).stale);
    EXPECT_TRUE(view_->cache.in_flight.empty());
    view_->invalidate_tiles(1, 9, false, std::span(&line, 1));
    EXPECT_TRUE(view_->cache.tiles.at({0, 0}).stale);
    EXPECT_EQ(view_->cache.in_flight, (std::unordered_set<TileKey, TileKeyHash>{{0, 0}}));
}

// A new paragraph: the engine invalidates the lines it moved, then everything. A frame waits for the lines'
// pixels, and not for the rest of the view, which the invalidation of everything may not have changed;
// one of everything alone holds it as before.
TEST_F(ViewTest, OnlyTheRectanglesAnEditChangedHoldTheFrameNotTheEverythingAfterThem) {
    view_->cache.visible = {{0, 0}, {1, 0}};
    tile_back({0, 0}, 0);
    tile_back({1, 0}, 0);
    engine_->hold();  // what the lane asks for stays on its way
    view_->invalidate_tiles(1, 4, true, {});
    EXPECT_TRUE(view_->change_on_its_way());
    tile_back({0, 0}, 4);
    tile_back({1, 0}, 4);
    ASSERT_FALSE(view_->change_on_its_way());
    const TwipRect lines{300, 1418, 3000, 2000};  // pixels 20 to 220 by 94 to 228 of tile (0, 0)
    view_->invalidate_tiles(1, 5, false, std::span(&lines, 1));
    EXPECT_TRUE(view_->change_on_its_way());
    view_->invalidate_tiles(1, 6, true, {});
    EXPECT_TRUE(view_->change_on_its_way());
    // The lines' strip comes back, painted once the engine had counted both.
    const TilePart strip{20, 94, 220, 228};
    std::vector<LaneResult> batch;
    batch.push_back(TileResult{{0, 0},
                               view_->geometry.zoom,
                               view_->geometry.scale_factor,
                               vorn_lok::client::TileReply{6, {}},
                               TileCut{std::make_shared<const vorn_ipc::Bytes>(200 * 134 * 4, 0xff), 0, 800},
                               strip});
    view_->apply_lane_results(std::move(batch));
    EXPECT_TRUE(view_->cache.tiles.at({0, 0}).stale);
    EXPECT_TRUE(view_->cache.tiles.at({1, 0}).stale);
    EXPECT_FALSE(view_->change_on_its_way());
    // A letter typed into the other tile meanwhile holds it again.
    const TwipRect letter{4000, 1418, 200, 275};
    view_->invalidate_tiles(1, 7, false, std::span(&letter, 1));
    EXPECT_TRUE(view_->change_on_its_way());
    // Lines moved below the view's edge (a tile half in view) wait for a scroll instead.
    std::vector<LaneResult> letter_back;
    letter_back.push_back(TileResult{{1, 0},
                                     view_->geometry.zoom,
                                     view_->geometry.scale_factor,
                                     vorn_lok::client::TileReply{7, vorn_ipc::Bytes(256 * 256 * 4, 0xff)}});
    view_->apply_lane_results(std::move(letter_back));
    EXPECT_FALSE(view_->change_on_its_way());
    view_->cache.visible_area = TwipRect{0, 0, 7680, 1500};  // pixels 0 to 100 of row 0
    const TwipRect below{300, 3000, 3000, 275};              // pixels 200 to 219
    view_->invalidate_tiles(1, 8, false, std::span(&below, 1));
    view_->cache.in_flight.insert(
        {0, 0});  // its part in view on its way after the invalidation of everything
    EXPECT_TRUE(view_->cache.tiles.at({0, 0}).stale);
    EXPECT_FALSE(view_->change_on_its_way());
    const TwipRect in_view{300, 600, 3000, 275};
    view_->invalidate_tiles(1, 9, false, std::span(&in_view, 1));
    EXPECT_TRUE(view_->change_on_its_way());
    engine_->release();
}

// The lines' paint that the engine's repaint of everything overtook still shows the new paragraph: it is
// taken and the tile stays stale for the repaint. One that missed a further edit is dropped.
TEST_F(ViewTest, APaintThatMissedOnlyTheRepaintAfterAnEditIsShownAndStaysStale) {
    const TwipRect lines{300, 1418, 3000, 2000};  // pixels 20 to 220 by 94 to 228 of tile (0, 0)
    const TwipRect letter{400, 1418, 200, 275};
    const TilePart strip{20, 94, 220, 228};
    struct Case {
        const char* name;
        bool everything;  // the invalidation after the lines: the repaint, or a letter typed in them
        bool whole;       // the paint is of the whole tile, else of the lines' strip
        bool shown;
    };
    const Case cases[] = {
        {"the repaint, a strip", true, false, true},
        {"the repaint, the whole tile", true, true, true},
        {"a letter, a strip", false, false, false},
        {"a letter, the whole tile", false, true, false},
    };
    for (const auto& c : cases) {
        make_view(DocumentInfo{12000, 40000, {}});
        view_->cache.visible = {{0, 0}};
        tile_back({0, 0}, 0);
        engine_->set_tiles(6);
        engine_->hold();
        view_->invalidate_tiles(1, 5, false, std::span(&lines, 1));
        if (c.everything)
            view_->invalidate_tiles(1, 6, true, {});
        else
            view_->invalidate_tiles(1, 6, false, std::span(&letter, 1));
        std::vector<LaneResult> batch;
        if (c.whole)
            batch.push_back(TileResult{{0, 0},
                                       view_->geometry.zoom,
                                       view_->geometry.scale_factor,
                                       vorn_lok::client::TileReply{5, vorn_ipc::Bytes(256 * 256 * 4, 0xff)}});
        else
            batch.push_back(
                TileResult{{0, 0},
                           view_->geometry.zoom,
                           view_->geometry.scale_factor,
                           vorn_lok::client::TileReply{5, {}},
                           TileCut{std::make_shared<const vorn_ipc::Bytes>(200 * 134 * 4, 0xff), 0, 800},
                           strip});
        view_->apply_lane_results(std::move(batch));
        const TileEntry& entry = view_->cache.tiles.at({0, 0});
        EXPECT_EQ(entry.image->pixel(100, 100), c.shown ? 0xffffffffu : 0x80808080u) << c.name;
        EXPECT_TRUE(entry.stale) << c.name;
        // The frame waits no longer for the lines once they are in.
        EXPECT_EQ(entry.changed.isEmpty(), c.shown) << c.name;
        // Painted again for what it missed.
        engine_->release();
        EXPECT_TRUE(wait_until([&] {
            if (view_->cache.in_flight.empty()) view_->request_tile({0, 0});
            return !view_->cache.tiles.at({0, 0}).stale;
        })) << c.name;
    }
}

// The lines an edit moved are painted before the rest that an invalidation of everything after them
// touched, also when both came before the lane took the tile.
TEST_F(ViewTest, TheLinesAnEditChangedArePaintedBeforeTheRestOfTheirTile) {
    view_->cache.visible = {{0, 0}, {1, 0}};
    tile_back({0, 0}, 0);
    tile_back({1, 0}, 0);
    engine_->set_tiles(7);
    engine_->hold();
    const std::size_t from = engine_->calls().size();
    const TwipRect letter{4000, 1418, 200, 275};
    view_->invalidate_tiles(1, 5, false, std::span(&letter, 1));
    ASSERT_TRUE(engine_->wait_for_calls(from + 1));  // the lane is in the engine with tile (1, 0)
    const TwipRect lines{300, 1418, 3000, 2000};
    view_->invalidate_tiles(1, 6, false, std::span(&lines, 1));
    view_->invalidate_tiles(1, 7, true, {});
    engine_->release();
    ASSERT_TRUE(wait_until([&] { return view_->cache.in_flight.empty(); }));
    auto calls = engine_->calls();
    std::vector<std::string> tiles;
    for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].starts_with("tile ")) tiles.push_back(calls[i]);
    ASSERT_GE(tiles.size(), 2u);
    EXPECT_EQ(tiles[1], "tile 300 1410 3000 2010 200 134");
    // The frame that shows the lines asks for the rest.
    ASSERT_TRUE(view_->cache.tiles.at({0, 0}).stale);
    view_->request_tile({0, 0});
    ASSERT_TRUE(wait_until([&] { return view_->cache.in_flight.empty(); }));
    EXPECT_FALSE(view_->cache.tiles.at({0, 0}).stale);
}

// A strip on its way when the tile is invalidated again: whatever the order, the tile never ends up fresh
// with an older state in any of its pixels.
TEST_F(ViewTest, AStripInvalidatedAgainOnItsWayNeverLeavesTheOlderStateShown) {
    const TwipRect line{300, 1418, 3000, 275};   // pixels 20 to 220 by 94 to 113
    const TwipRect below{300, 3000, 3000, 275};  // pixels 20 to 220 by 200 to 219
    struct Case {
        const char* name;
        TwipRect again;       // the second invalidation, at event 6
        std::uint64_t paint;  // the event counter the engine paints at
        bool after;           // the second invalidation comes after the strip
        bool stale;           // at the end
        QRgb line_pixel, below_pixel;
        std::vector<std::string> paints;
    };
    const std::string first = "tile 300 1410 3000 285 200 19";
    const std::string second = "tile 300 3000 3000 285 200 19";
    const Case cases[] = {
        {"the line again, painted before it", line, 5, false, true, 0x80808080, 0x80808080, {first, first}},
        {"the line again, counted when painted", line, 6, false, false, 0xffffffff, 0x80808080, {first}},
        {"below, painted before it", below, 5, false, true, 0xffffffff, 0x80808080, {first, second}},
        {"below, counted when painted", below, 6, false, false, 0xffffffff, 0xffffffff, {first, second}},
        {"below, counted when painted, applied after the strip",
         below,
         6,
         true,
         false,
         0xffffffff,
         0xffffffff,
         {first, second}},
        {"the line, counted when painted, applied after the strip",
         line,
         6,
         true,
         false,
         0xffffffff,
         0x80808080,
         {first}},
    };
    for (const auto& c : cases) {
        make_view(DocumentInfo{12240, 15840, {}});
        view_->cache.visible = {{0, 0}};
        tile_back({0, 0}, 0);
        const std::size_t from = engine_->calls().size();
        engine_->set_tiles(c.paint);
        engine_->hold();
        view_->invalidate_tiles(1, 5, false, std::span(&line, 1));
        ASSERT_TRUE(engine_->wait_for_calls(from + 1)) << c.name;
        if (!c.after) view_->invalidate_tiles(1, 6, false, std::span(&c.again, 1));
        engine_->release();
        ASSERT_TRUE(wait_until([&] { return view_->cache.in_flight.empty(); })) << c.name;
        if (c.after) {
            view_->invalidate_tiles(1, 6, false, std::span(&c.again, 1));
            ASSERT_TRUE(wait_until([&] { return view_->cache.in_flight.empty(); })) << c.name;
        }
        const auto calls = engine_->calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end()),
                  c.paints)
            << c.name;
        const TileEntry& entry = view_->cache.tiles.at({0, 0});
        EXPECT_EQ(entry.stale, c.stale) << c.name;
        EXPECT_EQ(entry.image->pixel(100, 100), c.line_pixel) << c.name;
        EXPECT_EQ(entry.image->pixel(100, 210), c.below_pixel) << c.name;
        EXPECT_EQ(entry.image->pixel(100, 150), 0x80808080u) << c.name;
    }
}

TEST_F(ViewTest, ALetterTypedWhileTheViewIsRepaintedIsPaintedBeforeTheRestOfIt) {
    // A row longer than one paint takes: the repaint of the view needs two.
    for (std::uint32_t column = 0; column < 13; ++column) view_->cache.visible.push_back({column, 0});
    for (const TileKey& key : view_->cache.visible) tile_back(key, 0);
    engine_->set_tiles(5);
    engine_->hold();
    const std::size_t from = engine_->calls().size();
    view_->invalidate_tiles(1, 4, true, {});
    ASSERT_TRUE(engine_->wait_for_calls(from + 1));
    // The letter lands in the last tile while the first paint runs.
    const TwipRect line{12 * 3840 + 100, 200, 500, 300};
    view_->invalidate_tiles(1, 5, false, std::span(&line, 1));
    engine_->release();
    ASSERT_TRUE(wait_until([&] { return view_->cache.in_flight.empty(); }));
    const auto calls = engine_->calls();
    std::vector<std::string> tiles;
    for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].starts_with("tile ")) tiles.push_back(calls[i]);
    EXPECT_EQ(tiles,
              (std::vector<std::string>{"tile 0 0 30720 3840 2048 256", "tile 46080 0 3840 3840 256 256",
                                        "tile 30720 0 15360 3840 1024 256"}));
    EXPECT_FALSE(view_->cache.tiles.at({12, 0}).stale);
}

TEST_F(ViewTest, ATileOnItsWayWhenAnInvalidationComesIsAskedForOnceMore) {
    tile_back({0, 0}, 0);
    view_->cache.visible = {{0, 0}};
    view_->invalidate_tiles(1, 4, true, {});
    ASSERT_TRUE(wait_until([&] { return view_->cache.in_flight.empty(); }));
    // The engine is slow with the next paint: an edit's invalidation arrives while it is on its way.
    engine_->set_tiles(4, 256 * 256 * 4);
    engine_->hold();
    view_->request_tile({0, 0});
    ASSERT_TRUE(engine_->wait_for_calls(2));
    view_->invalidate_tiles(2, 5, true, {});
    EXPECT_EQ(view_->cache.in_flight.size(), 1u);
    engine_->release();
    // The late reply is dropped and the tile asked for again; that one is late too (this engine never
    // catches up) and is not asked for a third time.
    const auto tiles_asked = [&] {
        auto calls = engine_->calls();
        return std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.starts_with("tile"); });
    };
    ASSERT_TRUE(wait_until([&] { return tiles_asked() == 3 && view_->cache.in_flight.empty(); }));
    EXPECT_TRUE(view_->cache.tiles.at({0, 0}).stale);
    settled();
    EXPECT_EQ(tiles_asked(), 3);
}

TEST_F(ViewTest, ARepeatedCounterWithNothingInvalidChangesNoTile) {
    tile_back({0, 0}, 0);
    view_->cache.visible = {{0, 0}};
    view_->invalidate_tiles(1, 0, false, {});
    EXPECT_FALSE(view_->cache.tiles.at({0, 0}).stale);
    EXPECT_TRUE(view_->cache.in_flight.empty());
}

TEST_F(ViewTest, ResultsOlderThanTheInvalidationOrAnotherZoomAreDropped) {
    view_->invalidate_tiles(1, 6, true, {});
    view_->request_tile({0, 0});
    tile_back({0, 0}, 5);
    EXPECT_TRUE(view_->cache.tiles.empty());
    EXPECT_FALSE(view_->cache.in_flight.count({0, 0}));
    std::vector<LaneResult> batch;
    batch.push_back(
        TileResult{{0, 0}, 1.25f, 1, vorn_lok::client::TileReply{6, vorn_ipc::Bytes(320 * 320 * 4, 1)}});
    view_->geometry.zoom = 1.5f;
    view_->apply_lane_results(std::move(batch));
    EXPECT_TRUE(view_->cache.tiles.empty());
}

TEST_F(ViewTest, ATileOnItsWayIsKeptUnlessAnInvalidationSinceItsPaintTouchedIt) {
    // While two tiles are repainted, a key changes the line in the tile to their right.
    const TwipRect right{2 * 3840 + 100, 200, 500, 300};
    view_->invalidate_tiles(1, 6, false, std::span(&right, 1));
    tile_back({0, 0}, 5);
    ASSERT_TRUE(view_->cache.tiles.count({0, 0}));
    EXPECT_EQ(view_->cache.tiles.at({0, 0}).painted_at, 5u);
    // Then one that reaches into tile (1, 0): its paint from before that is dropped, a later one kept.
    const TwipRect wide{3000, 200, 6000, 300};
    view_->invalidate_tiles(1, 7, false, std::span(&wide, 1));
    tile_back({1, 0}, 6);
    EXPECT_FALSE(view_->cache.tiles.count({1, 0}));
    tile_back({1, 0}, 7);
    EXPECT_TRUE(view_->cache.tiles.count({1, 0}));
}

TEST_F(ViewTest, APaintOlderThanTheInvalidationsStillKeptIsDropped) {
    // Hundreds of small invalidations elsewhere: the oldest are forgotten, and a paint from before them can
    // no longer be shown to have missed none.
    for (std::uint64_t counter = 1; counter <= 600; ++counter) {
        const TwipRect far{40000, 40000, 10, 10};
        view_->invalidate_tiles(1, counter, false, std::span(&far, 1));
    }
    tile_back({0, 0}, 50);
    EXPECT_FALSE(view_->cache.tiles.count({0, 0}));
    tile_back({0, 0}, 599);
    EXPECT_TRUE(view_->cache.tiles.count({0, 0}));
}

TEST_F(ViewTest, AFailedTileWaitsForTheNextInvalidation) {
    engine_->fail_next("tile", "no paint");
    view_->request_tile({0, 0});
    ASSERT_TRUE(wait_until([&] { return !notices_.empty(); }));
    EXPECT_EQ(notices_, (std::vector<std::string>{"a page failed to paint: no paint"}));
    EXPECT_TRUE(vorn_qt::testing::was_logged(Level::Warn, "vorn_lok::view::tiles",
                                             "lok: tile (0, 0) failed: no paint"));
    view_->request_tile({0, 0});
    EXPECT_TRUE(view_->cache.in_flight.empty());
    engine_->set_tiles(1, 262144);
    view_->invalidate_tiles(1, 1, false, {});
    view_->request_tile({0, 0});
    EXPECT_TRUE(view_->cache.in_flight.count({0, 0}));
    ASSERT_TRUE(wait_until([&] { return view_->cache.tiles.count({0, 0}) == 1; }));
}

TEST_F(ViewTest, EvictedAndReplacedImagesAreRetiredAndARestartReturnsThemAll) {
    for (std::uint32_t c = 0; c < 12; ++c) tile_back({c, 0}, 0);
    tile_back({0, 0}, 0);  // replaces the first
    view_->evict_tile({1, 0});
    view_->evict_tile({1, 0});  // already gone
    view_->evict_tile({2, 0});
    EXPECT_EQ(view_->cache.retired.size(), 3u);
    tile_back({1, 0}, 0);
    tile_back({2, 0}, 0);
    auto images = view_->reset_after_restart();
    EXPECT_EQ(images.size(), 15u);
    EXPECT_TRUE(view_->cache.tiles.empty());
    EXPECT_EQ(view_->cache.retired.size(), 0u);
}

TEST_F(ViewTest, AZoomChangeRetiresEveryTileAndForgetsFailures) {
    tile_back({0, 0}, 0);
    view_->cache.failed.insert(FailedTile{{1, 0}, 0});
    view_->drop_all_tiles();
    EXPECT_TRUE(view_->cache.tiles.empty());
    EXPECT_TRUE(view_->cache.failed.empty());
    EXPECT_EQ(view_->cache.retired.size(), 1u);
}

TEST_F(ViewTest, TheEditClockEndsAtTheFirstPaintOfATileAfterTheEditsState) {
    engine_->set_revision(4);
    view_->push_input(input::Key{'a', 0});
    EXPECT_EQ(view_->clock.state(), EditClock::State::Started);
    ASSERT_TRUE(settled());
    EXPECT_EQ(view_->revision, 5u);
    EXPECT_EQ(view_->clock.state(), EditClock::State::WaitingForTile);
    // A state before the edit's revision names no target; the edit's own does.
    view_->invalidate_tiles(4, 8, true, {});
    EXPECT_FALSE(view_->clock.target_counter());
    view_->invalidate_tiles(5, 9, true, {});
    EXPECT_EQ(view_->clock.target_counter(), 9u);
    tile_back({0, 0}, 9);
    EXPECT_TRUE(view_->clock.armed());
    view_->clock.tile_painted(view_->cache.tiles.at({0, 0}).image, std::chrono::steady_clock::now());
    EXPECT_EQ(view_->clock.state(), EditClock::State::Idle);
    bool logged = false;
    for (const auto& r : vorn_platform::logging::capture_log::records())
        logged |= r.message.starts_with("lok: edit to tile ") && r.target == "vorn_lok::view::clock";
    EXPECT_TRUE(logged);
}

}  // namespace
