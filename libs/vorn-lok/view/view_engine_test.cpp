// The document view on the real worker and the installed engine: typing reaches the document and comes
// back as a fresh tile, a click places the cursor and a drag selects, a dragged table border changes the
// column width.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "support/files.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/engine_test_support.hpp"
#include "vorn-lok/view/border_drag.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/pointer.hpp"
#include "vorn-qt/testing/gui_test.hpp"

namespace fs = std::filesystem;
using namespace vorn_lok::view;
using namespace vorn_lok::client;

namespace {

// Generous: a loaded two-core machine runs several engines at once, and the first push after an open can take
// many seconds there.
constexpr auto kDeadline = std::chrono::seconds(60);

// The clipboard of these tests: the view's own copies are not read back from it.
class MemoryClipboard : public Clipboard {
  public:
    vorn::Result<ClipboardContent> read() override { return content_; }
    // Keeps the plain text and drops whatever else the view offers, and reports success in every
    // case, so a copy made by a view cannot fail a test here.
    vorn::Status write(const ClipboardWrite& content) override {
        content_.kind = ClipboardContent::Kind::Text;
        content_.text = content.text;
        return {};
    }

  private:
    ClipboardContent content_;
};

// Wraps the body in a single-file OpenDocument text. The body goes in unescaped, so it must be
// well-formed XML and may use just the prefixes declared here: office, text and table.
std::string flat_text(std::string_view body) {
    return std::string(
               R"(<?xml version="1.0" encoding="UTF-8"?>)"
               R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
               R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
               R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.3")"
               R"( office:mimetype="application/vnd.oasis.opendocument.text">)"
               R"(<office:body><office:text>)") +
           std::string(body) + "</office:text></office:body></office:document>";
}

// Starting an engine is slow, so the tests of this suite share one worker behind one lock, and
// each test opens its own document in its own view. Tests must use different file names, since the
// directory is shared too.
class ViewOnEngine : public vorn_qt::testing::GuiTest {
  protected:
    // A failed assertion here leaves this function early with lock_ still null; SetUp then turns
    // that into a failure of each test instead of a null access.
    static void SetUpTestSuite() {
        ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1);
        ::unsetenv("VORN_LOK_DIR");
        // A plain pointer, so that TearDownTestSuite decides when the directory goes: after the
        // worker whose profile lies in it.
        dir_ = new vorn_test_support::TempDir("vorn-view-engine");
        auto client = test_support::start_engine(*dir_ / "profile");
        ASSERT_TRUE(client) << client.error().message;
        lock_ = std::make_shared<WorkerLock>(std::string(kWorkerLockName), std::move(*client));
    }
    // The lock is released before the directory is deleted, because the client it owns runs on the
    // profile inside. The views hold copies of the lock, but TearDown has already dropped the
    // fixture's view by now.
    static void TearDownTestSuite() {
        lock_.reset();
        delete dir_;
    }
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(lock_ && lock_->unguarded()) << "no worker";
    }
    // The view is a Qt object, so it goes while the base fixture's environment still stands.
    void TearDown() override {
        view_.reset();
        GuiTest::TearDown();
    }

    // Opens the document in a view of 800 × 600 pixels at the window's top-left corner.
    void open_view(const std::string& name, std::string_view body) { open_into(view_, name, body); }
    // Writes the document, opens it through the lock, builds the view and waits for its first
    // state and tiles. The assertions only return from this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE; otherwise a test would go on with a null view.
    void open_into(std::unique_ptr<LokView>& view, const std::string& name, std::string_view body) {
        const fs::path path = *dir_ / name;
        vorn_test_support::write_file(path, flat_text(body));
        auto handle = lock_->with([&](auto& client) { return client->open(vorn_ipc::file_url(path)); });
        ASSERT_TRUE(handle) << handle.error().message;
        auto info = lock_->with([&](auto& client) { return read_document_info(*client, *handle); });
        ASSERT_TRUE(info) << info.error().message;
        view =
            std::make_unique<LokView>(*handle, std::move(*info), lock_, std::make_shared<MemoryClipboard>());
        view->viewport = {0, 0, 800, 600};
        // The same area in twips, at 15 twips a pixel: 800 pixels are 12000 and 600 are 9000. A
        // tile of 256 pixels then spans 3840 twips.
        view->push_input(input::ViewArea{0, 0, 12000, 9000, 256, kTileTwips});
        // Keys are column, then row. Three rows of 3840 twips reach 11520 and so cover the height
        // of 9000; two columns reach 7680 of the 12000, which is as far as the tests look.
        view->cache.visible = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
        for (const auto& key : view->cache.visible) view->request_tile(key);
        // A cursor shows that the first state has been pushed and applied. Being idle would not
        // tell that, as a view without queued inputs has equal counters from the start.
        ASSERT_TRUE(wait_until([&] { return view->cursor.has_value() && idle(*view); }, kDeadline));
    }
    bool idle() const { return idle(*view_); }
    // Idle means that the inputs sent have been answered and no tile request is out. It does not
    // mean that the state an input causes has arrived, so the tests wait for a visible effect as
    // well.
    static bool idle(const LokView& view) {
        return view.inputs_applied == view.inputs_queued && view.cache.in_flight.empty();
    }
    // The selection's plain text as the engine copies it.
    std::string selection_text(const LokView& view) {
        // Asks the engine directly through the view's handle, past the view's clipboard, so the
        // result shows what the document holds and not what the view remembers.
        auto flavours = lock_->with([&](auto& client) { return view.handle().copy(*client); });
        EXPECT_TRUE(flavours) << flavours.error().message;
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and an empty text goes back.
        if (!flavours) return {};
        // The first plain text flavour wins; matching by prefix also accepts a type with
        // parameters after it, such as a charset.
        for (const auto& f : *flavours)
            if (f.mime.starts_with("text/plain")) return std::string(f.data.begin(), f.data.end());
        return {};
    }
    std::string selection_text() { return selection_text(*view_); }
    // From document twips to a point in the window, so that the tests can aim the mouse at places
    // the engine reported.
    ViewPoint at(std::int32_t x, std::int32_t y) const { return view_->window_point_of(x, y); }

    static inline vorn_test_support::TempDir* dir_ = nullptr;
    static inline std::shared_ptr<WorkerLock> lock_;
    std::unique_ptr<LokView> view_;
};

TEST_F(ViewOnEngine, TypingComesBackAsAFreshTilePaintedAfterTheEdit) {
    // A hundred and fifty paragraphs fill more than two pages, which the page count below relies
    // on.
    std::string body;
    for (int i = 0; i < 150; ++i)
        body += "<text:p>Paragraph " + std::to_string(i) +
                " of a document long enough for several pages.</text:p>";
    ASSERT_NO_FATAL_FAILURE(open_view("pages.fodt", body));
    EXPECT_GT(view_->pages.size(), 2u);
    ASSERT_TRUE(view_->cache.tiles.count({0, 0}));
    // Both counters are read before typing, so the waits below can tell the new state from the one
    // the view opened with.
    const std::uint64_t revision = view_->revision;
    const std::uint64_t invalidated = view_->cache.invalidated_at;

    view_->type_text("a");
    ASSERT_TRUE(wait_until([&] { return view_->inputs_applied == view_->inputs_queued; }, kDeadline));
    // One call of type_text counts as two edits: the text and the end of its composition.
    EXPECT_EQ(view_->edits_applied, 2u);
    EXPECT_GT(view_->revision, revision);
    // Both conditions are needed. Until the invalidation arrives the old tile is not stale either,
    // so looking at the flag alone could end the wait before the edit had any effect.
    ASSERT_TRUE(wait_until(
        [&] {
            auto it = view_->cache.tiles.find({0, 0});
            return view_->cache.invalidated_at > invalidated && it != view_->cache.tiles.end() &&
                   !it->second.stale;
        },
        kDeadline));
    // Painted whole or its strip, once the engine had counted the newest invalidation.
    const TileEntry& tile = view_->cache.tiles.at({0, 0});
    // A tile is brought up to date either by a whole paint or by a patch, each with its own stamp,
    // so the later of the two is what counts.
    EXPECT_GE(std::max(tile.painted_at, tile.patch_at), view_->cache.invalidated_at);
    // A fresh tile in the cache does not end the measurement: the clock still waits and stays
    // armed.
    EXPECT_EQ(view_->clock.state(), EditClock::State::WaitingForTile);
    EXPECT_TRUE(view_->clock.armed());

    // The selection comes back in a pushed state of its own, so an applied command is not enough
    // and the wait asks for rectangles too.
    ASSERT_TRUE(view_->run_command("edit.select_all", {}));
    ASSERT_TRUE(wait_until([&] { return idle() && !view_->selection_rects.empty(); }, kDeadline));
    // The cursor stood at the start of the document after opening, so the letter comes before the
    // first paragraph's text.
    EXPECT_TRUE(selection_text().starts_with("aParagraph 0 ")) << selection_text().substr(0, 40);
}

// Letters typed one after another, accented and CJK ones among them, each its text and the end of its
// composition sent together, reach the document whole and in order.
TEST_F(ViewOnEngine, TypedLettersOfEveryKindReachTheDocumentInOrder) {
    ASSERT_NO_FATAL_FAILURE(open_view("letters.fodt", "<text:p>Paragraph 0</text:p>"));
    // No wait between the letters: seven calls put fourteen inputs in the queue, so the order is
    // tested while earlier ones are still on their way.
    for (std::string_view letter : {"a", "é", "b", "你", "ç", "ü", "x"}) view_->type_text(letter);
    ASSERT_TRUE(wait_until([&] { return view_->inputs_applied == view_->inputs_queued; }, kDeadline));
    ASSERT_TRUE(view_->run_command("edit.select_all", {}));
    ASSERT_TRUE(wait_until([&] { return idle() && !view_->selection_rects.empty(); }, kDeadline));
    // The lengths are in UTF-8 bytes: the seven letters take 12 and "Paragraph 0" takes 11, so 23
    // bytes are compared. Whatever the engine adds after the paragraph, such as a line end, is cut
    // off.
    EXPECT_EQ(selection_text().substr(0, std::string_view("aéb你çüxParagraph 0").size()), "aéb你çüxParagraph 0");
}

// The strips a typed line repaints go into the kept tiles: each such tile then holds exactly what a paint of
// the whole tile at that state gives, anti-aliased glyph edges at the strip's borders included.
TEST_F(ViewOnEngine, ATilePatchedWithTheStripsOfTypedTextIsWhatAWholePaintShows) {
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += "<text:p>Quickly jumping foxes gyrate over " + std::to_string(i) +
                " lazy, yawning dogs.</text:p>";
    ASSERT_NO_FATAL_FAILURE(open_view("strips.fodt", body));
    const std::vector<TileKey> keys = {{0, 0}, {1, 0}};  // the first line crosses both
    for (const auto& key : keys) ASSERT_TRUE(view_->cache.tiles.count(key));
    // Used as a wait condition: nothing is on its way and both tiles are present and not stale.
    // Only then can a kept tile be compared with a paint of the present state.
    auto settled_and_fresh = [&] {
        return idle() && std::none_of(keys.begin(), keys.end(), [&](TileKey k) {
                   auto it = view_->cache.tiles.find(k);
                   return it == view_->cache.tiles.end() || it->second.stale;
               });
    };
    // Pixels of the kept tile that differ from a whole paint now; the first one's place.
    auto differences = [&](TileKey key) {
        // The key times the tile's twips gives its corner: column 1 starts at 3840 twips. The
        // paint bypasses the cache, so the kept tile stays as the patches left it.
        auto painted = lock_->with([&](auto& client) {
            return view_->handle().paint_tile(*client, std::int32_t(key.column) * kTileTwips,
                                              std::int32_t(key.row) * kTileTwips, kTileTwips, kTileTwips, 256,
                                              256);
        });
        EXPECT_TRUE(painted) << painted.error().message;
        if (!painted) return std::string("no paint");
        const QImage& kept = *view_->cache.tiles.at(key).image;
        int count = 0;
        std::string first;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                std::uint32_t whole;
                // Four bytes a pixel, row by row: pixel (3, 2) starts at byte (2 * 256 + 3) * 4 =
                // 2060. Copying them avoids an unaligned read, and the value is compared with the
                // 32-bit colour that QImage gives.
                std::memcpy(&whole, painted->pixels.data() + (std::size_t(y) * 256 + x) * 4, 4);
                if (kept.pixel(x, y) == whole) continue;
                if (count++ == 0) first = fmt::format(" first at ({}, {})", x, y);
                break;
            }
        }
        return count == 0 ? std::string() : fmt::format("{} rows differ{}", count, first);
    };
    // The tiles are not painted afresh between the rounds, so each patch lands on the earlier ones
    // and a leftover of one round would still show in the next.
    for (std::string_view typed : {"A ", "few ", "more words"}) {
        const std::uint64_t invalidated = view_->cache.invalidated_at;
        view_->type_text(typed);
        ASSERT_TRUE(wait_until(
            [&] { return view_->cache.invalidated_at > invalidated && settled_and_fresh(); }, kDeadline));
        EXPECT_TRUE(view_->cache.tiles.at({0, 0}).owned) << typed << ": patched, not painted whole";
        for (const auto& key : keys) {
            // A late invalidation (the spelling, a second state of the same input) is waited out.
            std::string diff = differences(key);
            // At most ten more comparisons, and none once the tile matches. A difference that
            // lasts through them fails the test.
            for (int round = 0; !diff.empty() && round < 10; ++round) {
                const std::uint64_t at = view_->cache.invalidated_at;
                // The result is ignored on purpose: if no invalidation comes within half a second,
                // the tile is simply compared again.
                wait_until([&] { return view_->cache.invalidated_at > at; }, std::chrono::milliseconds(500));
                ASSERT_TRUE(wait_until(settled_and_fresh, kDeadline));
                diff = differences(key);
            }
            EXPECT_EQ(diff, "") << typed << ", tile " << key.column;
        }
    }
}

TEST_F(ViewOnEngine, AClickPlacesTheCursorAndADragSelects) {
    ASSERT_NO_FATAL_FAILURE(open_view("click.fodt", "<text:p>Tiles are painted by the engine.</text:p>"));
    // Copied, because the view's cursor changes with the click. It stands at the start of the text
    // and serves as the origin of the places below.
    const TwipRect start = *view_->cursor;
    const std::int32_t middle = start.y + start.height / 2;

    on_mouse_down(*view_, at(start.x + 1500, middle), Qt::LeftButton, 1, {});
    on_mouse_up(*view_, at(start.x + 1500, middle), Qt::LeftButton, 1, {});
    // The click lands 1500 twips, or 100 pixels, into the line. The cursor snaps to a gap between
    // letters that depends on the font, so the test asks only for more than 500 twips of movement.
    ASSERT_TRUE(
        wait_until([&] { return idle() && view_->cursor && view_->cursor->x > start.x + 500; }, kDeadline));
    EXPECT_TRUE(view_->selection_rects.empty());

    // The drag starts at the first letter, so what it selects must be a beginning of the sentence.
    // How many letters fit in 1800 twips depends on the font, hence the prefix check below.
    on_mouse_down(*view_, at(start.x, middle), Qt::LeftButton, 1, {});
    on_mouse_move(*view_, at(start.x + 900, middle), Qt::LeftButton, {});
    on_mouse_move(*view_, at(start.x + 1800, middle), Qt::LeftButton, {});
    on_mouse_up(*view_, at(start.x + 1800, middle), Qt::LeftButton, 1, {});
    ASSERT_TRUE(wait_until([&] { return idle() && !view_->selection_rects.empty(); }, kDeadline));
    const std::string selected = selection_text();
    EXPECT_FALSE(selected.empty());
    EXPECT_TRUE(std::string("Tiles are painted by the engine.").starts_with(selected)) << selected;
}

TEST_F(ViewOnEngine, DraggingATableBorderChangesTheColumnWidth) {
    ASSERT_NO_FATAL_FAILURE(
        open_view("table.fodt",
                  "<table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"2\"/>"
                  "<table:table-row><table:table-cell><text:p>left</text:p></table:table-cell>"
                  "<table:table-cell><text:p>right</text:p></table:table-cell></table:table-row>"
                  "</table:table><text:p>After.</text:p>"));
    // The cursor starts in the first cell; a click there makes sure the layout is pushed.
    const TwipRect cell = *view_->cursor;
    on_mouse_down(*view_, at(cell.x + 100, cell.y + cell.height / 2), Qt::LeftButton, 1, {});
    on_mouse_up(*view_, at(cell.x + 100, cell.y + cell.height / 2), Qt::LeftButton, 1, {});
    // The table's layout arrives with a pushed state, and the borders are computed from its
    // columns, so there must be column entries before going on.
    ASSERT_TRUE(wait_until(
        [&] { return idle() && view_->table && !view_->table->table.columns.entries.empty(); }, kDeadline));
    const std::int32_t before = view_->table->table.columns.entries[0].position;
    // A list of its own, so the iterator into it stays good while later states replace the view's
    // table.
    const auto borders = table_borders(view_->table->table);
    const auto middle = std::find_if(borders.begin(), borders.end(),
                                     [](const TableBorder& b) { return b.kind == BorderKind::ColumnMiddle; });
    ASSERT_NE(middle, borders.end());
    // Half way along the border, clear of its ends, where other borders meet it.
    const std::int32_t y = (middle->span_start + middle->span_end) / 2;

    on_mouse_down(*view_, at(middle->position, y), Qt::LeftButton, 1, {});
    // The press was taken as the start of a border drag and not as a click into the text.
    ASSERT_TRUE(view_->border_drag);
    on_mouse_move(*view_, at(middle->position + 600, y), Qt::LeftButton, {});
    on_mouse_move(*view_, at(middle->position + 1200, y), Qt::LeftButton, {});
    on_mouse_up(*view_, at(middle->position + 1200, y), Qt::LeftButton, 1, {});
    // Checked before the event loop runs again: the press and the moves leave nothing waiting, and
    // the release has queued the single input that changes the table.
    ASSERT_EQ(view_->inputs_queued, view_->inputs_applied + 1);
    ASSERT_TRUE(wait_until(
        [&] {
            return idle() && view_->table && !view_->table->table.columns.entries.empty() &&
                   view_->table->table.columns.entries[0].position != before;
        },
        kDeadline));
    // The border was pulled 1200 twips. The tolerance of 30 twips is two pixels at 15 twips each,
    // room for rounding on the way through pixels.
    EXPECT_NEAR(view_->table->table.columns.entries[0].position - before, 1200, 30);
}

TEST_F(ViewOnEngine, TwoViewsOfOneWorkerTakeTurnsUnderTheWorkerLock) {
    ASSERT_NO_FATAL_FAILURE(open_view("first.fodt", "<text:p>First.</text:p>"));
    std::unique_ptr<LokView> second;
    ASSERT_NO_FATAL_FAILURE(open_into(second, "second.fodt", "<text:p>Second.</text:p>"));
    // Alternating without a wait, so both views have inputs queued at the same time and compete
    // for the one lock.
    for (int i = 0; i < 5; ++i) {
        view_->type_text("x");
        second->type_text("y");
    }
    ASSERT_TRUE(wait_until([&] { return idle(*view_) && idle(*second); }, kDeadline));
    for (LokView* view : {view_.get(), second.get()}) ASSERT_TRUE(view->run_command("edit.select_all", {}));
    // Tells on a timeout which view is behind and in what. The message is built only when the
    // assertion fails, so it shows the state after the wait.
    auto shown = [](const LokView& view) {
        return fmt::format("inputs {}/{}, {} tiles out, {} selection rectangles", view.inputs_applied,
                           view.inputs_queued, view.cache.in_flight.size(), view.selection_rects.size());
    };
    ASSERT_TRUE(wait_until(
        [&] {
            return idle(*view_) && idle(*second) && !view_->selection_rects.empty() &&
                   !second->selection_rects.empty();
        },
        kDeadline))
        << "first: " << shown(*view_) << "; second: " << shown(*second);
    // Exact texts: a letter that reached the other document, or got lost, would show in one of the
    // two.
    EXPECT_EQ(selection_text(*view_), "xxxxxFirst.");
    EXPECT_EQ(selection_text(*second), "yyyyySecond.");
}

// A worker of its own, so that its end leaves the suite's worker alone.
class StoppingEngine : public vorn_qt::testing::GuiTest {};

TEST_F(StoppingEngine, AWorkerThatExitsIsReportedOnceAndInputsThenFail) {
    ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1);
    ::unsetenv("VORN_LOK_DIR");
    // Declared first and so destroyed last, after the view and the lock that use files in it.
    vorn_test_support::TempDir dir("vorn-view-stop");
    auto client = test_support::start_engine(dir / "profile");
    ASSERT_TRUE(client) << client.error().message;
    auto lock = std::make_shared<WorkerLock>(std::string(kWorkerLockName), std::move(*client));
    vorn_test_support::write_file(dir / "stop.fodt", flat_text("<text:p>Short.</text:p>"));
    auto handle = lock->with([&](auto& c) { return c->open(vorn_ipc::file_url(dir / "stop.fodt")); });
    ASSERT_TRUE(handle) << handle.error().message;
    auto info = lock->with([&](auto& c) { return read_document_info(*c, *handle); });
    ASSERT_TRUE(info) << info.error().message;
    LokView view(*handle, std::move(*info), lock, std::make_shared<MemoryClipboard>());
    std::vector<std::string> notices;
    // Connected before the event loop runs. The view's watch starts from the loop, so even an
    // early report of the end is caught.
    QObject::connect(&view, &LokView::view_notice, [&](const std::string& t) { notices.push_back(t); });
    const pid_t pid = lock->with([](auto& c) { return c->worker_pid(); });
    // SIGKILL cannot be caught, so the worker ends without a word to the client, as in a crash.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);

    ASSERT_TRUE(wait_until([&] { return !notices.empty(); }, kDeadline));
    EXPECT_TRUE(notices[0].starts_with("the document engine stopped: ")) << notices[0];
    // Inputs to a stopped engine still count as applied once they have failed; without that this
    // wait would run into its deadline.
    view.type_text("a");
    ASSERT_TRUE(wait_until([&] { return view.inputs_applied == view.inputs_queued; }, kDeadline));
    const auto stopped = std::count_if(notices.begin(), notices.end(), [](const std::string& n) {
        return n.starts_with("the document engine stopped: ");
    });
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(notices.size(), 3u);  // and one failure for each of the two text inputs
}

}  // namespace
