/*
 * Fires numbered engine callbacks at the event store through a fake document and checks the
 * per-document state that results. A test mostly follows one path: fire reaches the store, which
 * folds the payload into the document's entry, and take_changed hands out the documents changed
 * since the last take. Taking empties one-shot parts such as rectangles, notices and the context
 * menu, while current state and running counts stay, so the order of fire and take decides what an
 * assertion sees. Other tests cover the timed waits, often with a second thread as the engine, and
 * the window closes the store posts back.
 */
#include "vorn-lok/events/store.hpp"

#include <LibreOfficeKit/LibreOfficeKitEnums.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "vorn-ipc/frame.hpp"
#include "vorn-lok/events/callback.hpp"
#include "vorn-lok/events/fake_document.hpp"
#include "vorn-lok/worker/resumable.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace {

using namespace vorn_lok::events;
using namespace std::chrono_literals;
using vorn_lok::client::StateChange;
using vorn_lok::events::testing::FakeDocument;
using vorn_lok::events::testing::kDoc;
namespace capture_log = vorn_platform::logging::capture_log;

class Store : public ::testing::Test {
  protected:
    // The captured log is cleared before each test, so logged() cannot match a message left by an
    // earlier one. Registering here also puts two calls on the fake's list before a test body
    // starts.
    void SetUp() override {
        capture_log::capture("info");
        capture_log::clear();
        store.register_document(kDoc, fake.handle());
    }
    // The one changed entry's state from a snapshot.
    DocState take() {
        // Taking consumes the change: a second take with no callback between them finds nothing
        // and fails the count. The default state on an empty list keeps front() from being called
        // on an empty container after that failure.
        auto changed = store.take_changed();
        EXPECT_EQ(changed.size(), 1u);
        return changed.empty() ? DocState{} : changed.front().second;
    }
    // The whole message must match, so an expected text has to include the formatted ids and
    // titles.
    bool logged(std::string_view message) {
        for (const auto& r : capture_log::records())
            if (r.message == message) return true;
        return false;
    }

    // Declared before the store, so it is destroyed after it: the store never outlives the
    // document whose handle SetUp gave it.
    FakeDocument fake;
    EventStore store;
};

TEST_F(Store, RegistrationOrderAndLateCallbacks) {
    // The exact list fixes the order: the document is initialized before its callback is
    // registered.
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"initialize", "register"}));
    EXPECT_TRUE(store.is_registered(kDoc));
    // A registered document is sent only once something changes it.
    EXPECT_TRUE(store.take_changed().empty());
    fake.fire(14, "0");
    DocState first = take();
    // No cursor callback has come yet, so visible is the starting value and not something the type
    // 14 call set.
    EXPECT_TRUE(first.cursor_visible);
    EXPECT_EQ(first.events, 1u);

    store.unregister_document(kDoc, fake.handle());
    EXPECT_EQ(fake.calls().back(), "unregister");
    EXPECT_FALSE(store.is_registered(kDoc));
    // A call the engine began before the unregistration finds no entry and changes nothing.
    fake.fire_late(0, "EMPTY");
    EXPECT_TRUE(store.take_changed().empty());
    EXPECT_EQ(store.invalidation_count(kDoc), 0u);

    // Registering again starts afresh.
    store.register_document(kDoc, fake.handle());
    fake.fire(0, "EMPTY");
    // The earlier entry had already counted one event; a count of 2 here would mean that it
    // survived the unregistration.
    EXPECT_EQ(take().events, 1u);

    FakeDocument other;
    store.register_document(kDoc + 1, other.handle());
    // Each id travels with its handle, through which the unregister call reaches that document.
    store.unregister_all({{kDoc, fake.handle()}, {kDoc + 1, other.handle()}});
    EXPECT_EQ(fake.calls().back(), "unregister");
    EXPECT_EQ(other.calls().back(), "unregister");
    EXPECT_FALSE(store.is_registered(kDoc));
    EXPECT_FALSE(store.is_registered(kDoc + 1));
}

TEST_F(Store, ClosingWhileTheEngineReports) {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> calls{0};
    std::thread engine([&] {
        while (!stop) {
            // fire_late stands for a call already under way, so it still reaches the callback
            // after the document is unregistered.
            fake.fire_late(0, "1, 2, 3, 4");
            ++calls;
        }
    });
    while (store.invalidation_count(kDoc) < 100) std::this_thread::yield();
    // At least 100 invalidations have been counted by now, so the removal falls in the middle of
    // the stream and not before its start.
    store.unregister_document(kDoc, fake.handle());
    // Calls that began before the removal are done or find no entry: nothing is written any more.
    std::uint64_t at_close = calls;
    while (calls < at_close + 100) std::this_thread::yield();
    // calls rises after a call returns, so at most one of the last 100 began before at_close was
    // read and the other 99 ran wholly after the removal. These checks are EXPECT, not ASSERT:
    // leaving the test before the join would destroy a running thread object and terminate the
    // process.
    EXPECT_FALSE(store.is_registered(kDoc));
    EXPECT_TRUE(store.take_changed().empty());
    EXPECT_EQ(store.invalidation_count(kDoc), 0u);
    stop = true;
    engine.join();
}

TEST_F(Store, UnhandledTypesAndNullDataTakeNothing) {
    // These types must not even count as an event, or the document would show up as changed below.
    for (int type : {3, 4, 7, 9, 20, 22, 37, 48, 56, 58, 61, 65, 70, 72, 1000, -1})
        fake.fire(type, "1,2,3,4");
    // The third argument is the user data of a LibreOfficeKit callback. With null there is no
    // document to file the payload under, so the call must return without effect.
    document_callback(0, "EMPTY", nullptr);
    EXPECT_TRUE(store.take_changed().empty());
    // Type 71 that is neither a formula usage nor a pop-up still counts.
    fake.fire(71, R"({"type": "other"})");
    DocState s = take();
    EXPECT_EQ(s.events, 1u);
    EXPECT_EQ(s.prompts, 0u);
    EXPECT_EQ(s.formula_usage, "");
}

TEST_F(Store, InvalidationsCoalesceInArrivalOrder) {
    // The x of each rectangle is its index, so the loop below can tell arrival order from any
    // other order.
    for (int i = 0; i < 10; ++i) fake.fire(0, fmt::format("{}, 0, 100, 100", i).c_str());
    EXPECT_EQ(store.invalidation_count(kDoc), 10u);
    DocState s = take();
    ASSERT_EQ(s.invalid_rects.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.invalid_rects[i].x, i);
    EXPECT_FALSE(s.invalidate_all);
    EXPECT_EQ(s.events, 10u);

    fake.fire(5, "false");
    s = take();
    // The take above emptied the rectangles, and the type 5 call adds none; the count of 10 is a
    // running total that a take does not reset.
    EXPECT_TRUE(s.invalid_rects.empty());
    EXPECT_EQ(s.invalidations, 10u);  // current state is carried again
    EXPECT_FALSE(s.cursor_visible);

    fake.fire(0, "EMPTY");
    s = take();
    // EMPTY is a readable payload meaning the whole document: it sets the flag, adds no rectangle
    // and leaves no notice.
    EXPECT_TRUE(s.invalidate_all);
    EXPECT_TRUE(s.invalid_rects.empty());
    EXPECT_TRUE(s.notices.empty());

    // Three numbers: a notice, and everything is repainted.
    fake.fire(0, "1, 2, 3");
    s = take();
    EXPECT_TRUE(s.invalidate_all);
    EXPECT_EQ(s.notices, (std::vector<std::string>{"an unreadable invalidation: 1, 2, 3"}));
    fake.fire(14, "0");
    s = take();
    // The repaint flag is one-shot like the rectangles, so an unrelated callback after the take
    // does not carry it again.
    EXPECT_FALSE(s.invalidate_all);
    EXPECT_TRUE(s.notices.empty());
}

TEST_F(Store, UnreadablePayloadsLeaveFieldsAndAddNotices) {
    // Readable payloads first fill the fields compared in the loop below, so that a field left
    // alone can be told from one that was emptied.
    fake.fire(45, R"({"marks": [{"rectangle": "1,2,3,4", "color": "ff", "part": "0"}]})");
    fake.fire(57, R"({"fontsmissing": ["Foo"]})");
    fake.fire(44, R"({"columns": {"left": 0, "right": 1, "tableOffset": 0, "entries": []},)"
                  R"( "rows": {"left": 0, "right": 1, "tableOffset": 0, "entries": []}})");
    fake.fire(15, R"({"searchResultSelection": [{"rectangles": "1,2,3,4"}]})");
    // The j delimiter is needed because the payload holds a closing parenthesis followed by a
    // quote, which would end a plain raw string early.
    fake.fire(47, R"j([{"signature": "SUM(x)", "description": "d"}])j");
    fake.fire(71, R"j({"type": "formulausage", "text": "SUM(x)"})j");
    DocState before = take();
    ASSERT_EQ(before.reference_marks.size(), 1u);
    ASSERT_TRUE(before.table);

    // The expected notice is a fixed text for the type followed by the payload. Type 2 differs:
    // its payload is split at semicolons and only the bad piece is quoted, so "1,2,3,4;x" gives
    // "x".
    struct Case {
        int type;
        const char* payload;
        std::string notice;
    } cases[] = {
        {45, "{\"marks\": 5}", "unreadable marks: {\"marks\": 5}"},
        {57, "{\"fontsmissing\": [1]}", "an unreadable font list: {\"fontsmissing\": [1]}"},
        {44, "{\"columns\": {}}", "an unreadable table: {\"columns\": {}}"},
        {15, "garbage", "an unreadable search result: garbage"},
        {47, "[1]", "unreadable functions: [1]"},
        {2, "1,2,3,4;x", "an unreadable selection: x"},
        {1, "1,2", "an unreadable cursor: 1,2"},
        {17, "a,b,c,d", "an unreadable cell cursor: a,b,c,d"},
        {6, "EMPT", "an unreadable graphic selection: EMPT"},
    };
    for (const auto& c : cases) {
        fake.fire(c.type, c.payload);
        DocState s = take();
        EXPECT_EQ(s.notices, std::vector<std::string>{c.notice}) << c.type;
        EXPECT_EQ(s.events, before.events + 1) << c.type;
        // The base moves on with each case, so every unreadable payload must add exactly one
        // event.
        before.events = s.events;
        EXPECT_EQ(s.reference_marks, before.reference_marks);
        EXPECT_EQ(s.missing_fonts, before.missing_fonts);
        EXPECT_EQ(s.table, before.table);
        EXPECT_EQ(s.search_rects, before.search_rects);
        // An unreadable search result counts as an event but not as a search event.
        EXPECT_EQ(s.search_events, before.search_events);
        EXPECT_EQ(s.functions, before.functions);
        EXPECT_EQ(s.formula_usage, "SUM(x)");
    }
    // A payload that is no UTF-8 is read with replacement characters.
    fake.fire(18, "te\xffxt");
    // The byte ff cannot occur in UTF-8 and becomes U+FFFD, whose three bytes are ef bf bd; the
    // text on both sides is kept.
    EXPECT_EQ(take().mouse_pointer, "te\xef\xbf\xbdxt");
    // An unreadable state change changes nothing but still counts.
    fake.fire(8, "no equals");
    // take() itself checks that the document was reported as changed, which is how the call is
    // seen to count.
    DocState s = take();
    EXPECT_TRUE(s.state_changes.empty());
    EXPECT_TRUE(s.notices.empty());
}

TEST_F(Store, AnUnreadablePayloadOverTheFrameCapIsQuotedShort) {
    // 64 MiB and more of a search result that is no JSON, with a two-byte character across the cut.
    std::string payload(kNoticeQuote - 1, 'x');
    // The character's two bytes sit at offsets kNoticeQuote - 1 and kNoticeQuote. A cut after
    // kNoticeQuote bytes would split it, so the quote must end one byte sooner, before the
    // character.
    payload += "\xc3\xa9";
    // Padding to ten bytes over the cap means that a notice quoting the payload whole could not be
    // sent in one frame.
    payload.resize(vorn_ipc::kFrameCap + 10, 'y');
    fake.fire(15, payload.c_str());
    DocState s = take();
    ASSERT_EQ(s.notices.size(), 1u);
    // The size in brackets is that of the whole payload, not of the quoted part.
    EXPECT_EQ(s.notices[0], fmt::format("an unreadable search result: {}... ({} bytes)",
                                        std::string(kNoticeQuote - 1, 'x'), payload.size()));
    EXPECT_LT(vorn_lok::client::encode_state_record(kDoc, s).size(), std::size_t{4096});
    // A rectangle's notice is capped the same way.
    fake.fire(1, std::string(kNoticeQuote + 1, 'z').c_str());
    EXPECT_EQ(take().notices,
              std::vector<std::string>{fmt::format("an unreadable cursor: {}... ({} bytes)",
                                                   std::string(kNoticeQuote, 'z'), kNoticeQuote + 1)});
    // A payload of exactly the quoted length is quoted whole.
    fake.fire(15, std::string(kNoticeQuote, 'q').c_str());
    EXPECT_EQ(take().notices,
              std::vector<std::string>{"an unreadable search result: " + std::string(kNoticeQuote, 'q')});
    // A selection of many bad pieces keeps the first notices only, until the record is taken.
    std::string pieces;
    // Each round adds one good and one bad piece, so the two calls below bring 2000 bad pieces
    // before a single take.
    for (int i = 0; i < 1000; ++i) pieces += "1,2,3,4;bad;";
    fake.fire(2, pieces.c_str());
    fake.fire(2, pieces.c_str());
    s = take();
    EXPECT_EQ(s.notices.size(), kNoticeLimit);
    EXPECT_EQ(s.notices.back(), "an unreadable selection: bad");
    // The second selection replaces the first, giving 1000 rectangles and not 2000, and the notice
    // limit does not cut the readable pieces.
    EXPECT_EQ(s.selection.size(), 1000u);
    fake.fire(2, "bad");
    // The limit applies to what has gathered since the last take, so a new notice finds room
    // again.
    EXPECT_EQ(take().notices, std::vector<std::string>{"an unreadable selection: bad"});
}

TEST_F(Store, FieldRules) {
    // The comparison is exact: a capital letter or a trailing space makes the payload count as
    // false.
    fake.fire(5, "True");
    EXPECT_FALSE(take().cursor_visible);
    fake.fire(5, "true ");
    EXPECT_FALSE(take().cursor_visible);
    fake.fire(5, "true");
    EXPECT_TRUE(take().cursor_visible);

    fake.fire(6, R"(EMPTY, {"isCropMode": true})");
    DocState s = take();
    // EMPTY wins over the object that follows it: without a graphic selection there is no crop
    // mode either.
    EXPECT_FALSE(s.graphic_selection);
    EXPECT_FALSE(s.crop_mode);
    fake.fire(6, R"(1, 2, 3, 4, 0, {"isCropMode": true})");
    s = take();
    // The first four numbers make the rectangle; the fifth does not disturb it, and the object
    // after it is still read.
    EXPECT_EQ(s.graphic_selection, (TwipRect{1, 2, 3, 4}));
    EXPECT_TRUE(s.crop_mode);
    // Neither a cursor rectangle nor a text selection has been reported in this test, so the
    // graphic selection alone makes editing active.
    EXPECT_TRUE(store.text_edit_active(kDoc));
    // A zero limit still succeeds when the condition already holds, so the state is looked at
    // before the time.
    EXPECT_TRUE(store.wait_for_crop_mode(kDoc, 0ns));

    // All three sources of an active edit are cleared here, so the steps below can bring them back
    // one at a time.
    fake.fire(6, "EMPTY");
    fake.fire(1, "EMPTY");
    fake.fire(2, "");
    take();
    EXPECT_FALSE(store.text_edit_active(kDoc));
    fake.fire(1, "10, 20, 1, 300");
    EXPECT_TRUE(store.text_edit_active(kDoc));
    fake.fire(5, "false");
    // A cursor rectangle counts only while the cursor is visible; hiding it ends the edit although
    // the rectangle was not withdrawn.
    EXPECT_FALSE(store.text_edit_active(kDoc));
    fake.fire(2, "1,2,3,4");
    // A text selection is enough by itself, even with the cursor hidden.
    EXPECT_TRUE(store.text_edit_active(kDoc));
    EXPECT_FALSE(store.text_edit_active(kDoc + 5));

    fake.fire(8, ".uno:Bold=true");
    fake.fire(8, ".uno:Italic=false");
    fake.fire(8, ".uno:Bold=false");
    s = take();
    // The later Bold report replaces the earlier one and takes its place at the end: Bold=true,
    // Italic=false, Bold=false leaves Italic, then Bold=false.
    EXPECT_EQ(s.state_changes, (std::vector<StateChange>{{".uno:Italic", "false"}, {".uno:Bold", "false"}}));
    // The take removed the list of changes but not the known values, so this answers at once.
    EXPECT_EQ(store.wait_for_state(kDoc, ".uno:Bold", "false", 0ns), "false");

    // The counting types rise with an empty or meaningless payload too: the call itself is what
    // counts, not its text.
    fake.fire(12, "");
    fake.fire(13, "");
    fake.fire(14, "1");
    fake.fire(30, "x");
    fake.fire(31, "x");
    fake.fire(32, "x");
    fake.fire(33, "x");
    fake.fire(50, "x");
    fake.fire(19, "=A1");
    fake.fire(34, "B2");
    fake.fire(23, R"({"menu": []})");
    fake.fire(35, R"({"tabs": { "": { "position": "567", "style": "1" } }})");
    fake.fire(17, "1,2,3,4");
    s = take();
    EXPECT_EQ(s.search_events, 1u);
    EXPECT_EQ(s.size_changes, 1u);
    EXPECT_EQ(s.part_changes, 2u);
    EXPECT_EQ(s.review_changes, 3u);
    EXPECT_EQ(s.geometry_changes, 2u);
    EXPECT_EQ(s.cell_formula, "=A1");
    EXPECT_EQ(s.cell_address, "B2");
    EXPECT_EQ(s.context_menu, R"({"menu": []})");
    // The position arrives as the text "567" and is kept as a number.
    EXPECT_EQ(s.ruler, (std::vector<std::int32_t>{567}));
    EXPECT_EQ(s.cell_cursor, (TwipRect{1, 2, 3, 4}));
    // The context menu is one-shot; the cell cursor is current state.
    fake.fire(14, "1");
    s = take();
    EXPECT_FALSE(s.context_menu);
    EXPECT_TRUE(s.cell_cursor);
    // An empty menu payload replaces a pending menu with none, as the state record reads it back.
    fake.fire(23, R"({"menu": []})");
    fake.fire(23, "");
    s = take();
    EXPECT_FALSE(s.context_menu);
    // Encoding and decoding must give back an equal state, or the reader of the record would see
    // something other than what the store held.
    EXPECT_EQ(vorn_lok::client::decode_state_record(vorn_lok::client::encode_state_record(kDoc, s))->second,
              s);

    fake.fire(16, R"({"commandName": ".uno:Save", "success": true})");
    EXPECT_EQ(store.take_command_result(kDoc), (CommandResult{".uno:Save", true}));
    // A result can be taken once; the second take finds none.
    EXPECT_EQ(store.take_command_result(kDoc), std::nullopt);
    fake.fire(16, R"({"commandName": ".uno:Save", "success": true})");
    fake.fire(16, "garbled");
    // The unreadable result replaces the pending Save result with none, so an older answer cannot
    // be mistaken for the newer one.
    EXPECT_EQ(store.take_command_result(kDoc), std::nullopt);
    fake.fire(16, R"({"commandName": ".uno:Save", "success": false})");
    store.clear_command_result(kDoc);
    EXPECT_EQ(store.take_command_result(kDoc), std::nullopt);

    fake.fire(47, R"j([{"signature": "SUM(x)", "description": "d"}])j");
    fake.fire(71, R"j({"type": "formulausage", "text": "SUM(x)"})j");
    fake.fire(71, R"({"type": "autofilter", "col": 1, "row": 2})");
    s = take();
    // The autofilter report shares type 71 with the formula usage but leaves it alone and counts
    // as a prompt instead.
    EXPECT_EQ(s.formula_usage, "SUM(x)");
    EXPECT_EQ(s.prompts, 1u);
    EXPECT_EQ(s.prompt, vorn_lok::client::CellPopup(vorn_lok::client::FilterMenu{1, 2}));
    EXPECT_TRUE(logged("lok: the kernel asks for a filter menu"));
    // This word is no JSON yet is understood: it empties the function list and the usage, where an
    // unreadable payload would leave both as they were.
    fake.fire(47, "hidetip");
    s = take();
    EXPECT_TRUE(s.functions.empty());
    EXPECT_EQ(s.formula_usage, "");

    fake.fire(46, R"({"jsontype": "formulabar", "data": {"control_id": "sc_input_window",)"
                  R"( "action_type": "setText", "text": "=1+"}})");
    EXPECT_EQ(store.cell_edit_text(kDoc), "=1+");
    fake.fire(44, "{}");
    EXPECT_FALSE(take().table);
}

// The accessibility types have no names in the 7.4 header; the callback routes them by number.
TEST_F(Store, AccessibilityReportsByNumber) {
    using Selection = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
    // The rows run in order on one document, and each gives the full state after its call, so a
    // field the payload does not name keeps the value from the row above. Type 63 with only a
    // position moves the caret from 2 to 4 and keeps "First" and 0 to 5. Type 67 takes the nested
    // paragraph's "Cell", not the outer "top". An end of -1 in type 68 removes the selection, and
    // both type 69 actions drop the caret.
    struct Case {
        int type;
        const char* payload;
        std::string edit_text;
        std::optional<std::uint64_t> caret;
        Selection selection;
    } cases[] = {
        {62, R"({"content": "First", "position": 2, "start": 0, "end": 5})", "First", 2, Selection({0, 5})},
        {63, R"({"position": "4"})", "First", 4, Selection({0, 5})},
        {64, R"({"start": 1, "end": 3})", "First", 4, Selection({1, 3})},
        {67, R"({"content": "top", "paragraph": {"content": "Cell", "position": 0}})", "Cell", 0,
         Selection({1, 3})},
        {68, R"({"paragraph": {"start": 2, "end": -1}})", "Cell", 0, Selection()},
        {69, R"({"action": "add", "text": "Shape"})", "Shape", std::nullopt, Selection()},
        {63, R"({"content": "Again", "position": 1, "start": 0, "end": 1})", "Again", 1, Selection({0, 1})},
        {69, R"({"action": "remove", "text": "Shape"})", "", std::nullopt, Selection()},
    };
    std::uint64_t events = 0;
    for (const auto& c : cases) {
        fake.fire(c.type, c.payload);
        DocState s = take();
        EXPECT_EQ(s.events, ++events) << c.type << " " << c.payload;
        EXPECT_EQ(s.edit_text, c.edit_text) << c.type << " " << c.payload;
        EXPECT_EQ(s.a11y_caret, c.caret) << c.type << " " << c.payload;
        EXPECT_EQ(s.a11y_selection, c.selection) << c.type << " " << c.payload;
    }
    // A payload that is no JSON changes nothing, still counts, and is told at warn.
    fake.fire(62, R"({"content": "Kept", "position": 3})");
    take();
    for (int type : {62, 63, 64, 67, 68, 69}) {
        // Cleared for each type, so every one of the six must log its own warning.
        capture_log::clear();
        fake.fire(type, "{not json");
        DocState s = take();
        EXPECT_EQ(s.edit_text, "Kept") << type;
        EXPECT_EQ(s.a11y_caret, 3u) << type;
        EXPECT_TRUE(s.notices.empty()) << type;
        EXPECT_TRUE(logged("lok: an a11y payload is not JSON")) << type;
    }
    // 65 and 66 lie between them and are not handled.
    fake.fire(65, R"({"content": "x"})");
    fake.fire(66, R"({"content": "x"})");
    EXPECT_TRUE(store.take_changed().empty());
}

TEST_F(Store, DialogsAreClosedOncePerWindow) {
    // Drops the two registration calls, so the list below holds window posts only.
    fake.clear_calls();
    // The id comes as text here and as a number in the next call. Both mean window 7, which must
    // be closed once.
    fake.fire(36, R"({"id": "7", "action": "created", "type": "dialog", "title": "Options"})");
    fake.fire(36, R"({"id": 7, "action": "created", "type": "dialog", "title": "Options"})");
    // A title may come before its window is created. It is remembered and names window 8 in the
    // next call, which has none; window 9 never gets one and is named by its id.
    fake.fire(36, R"({"id": 8, "action": "title_changed", "title": "Remembered"})");
    fake.fire(36, R"({"id": 8, "action": "created"})");
    fake.fire(36, R"({"id": 9, "action": "created"})");
    // A tooltip is not closed, and neither is window 12 below, which reports its own closing.
    fake.fire(36, R"({"id": 10, "action": "created", "type": "tooltip"})");
    fake.fire(46, R"({"jsontype": "dialog", "id": 11, "action": "update", "title": "Find"})");
    fake.fire(46, R"({"jsontype": "dialog", "id": 12, "action": "close", "title": "Gone"})");
    DocState s = take();
    EXPECT_EQ(s.closed_dialogs, (std::vector<std::string>{"Options", "Remembered", "window 9", "Find"}));
    // The fake records a post as the call's name, the window id and the event number, so the
    // constant is joined in as text.
    const std::string close = " " + std::to_string(LOK_WINDOW_CLOSE);
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"postWindow 7" + close, "postWindow 8" + close,
                                                      "postWindow 9" + close, "postWindow 11" + close}));
    EXPECT_TRUE(logged("lok: closed kernel dialog 7 (Options)"));
    EXPECT_TRUE(logged("lok: closed kernel dialog 9 (window 9)"));
    // All eight reports count as events, including those that close nothing.
    EXPECT_EQ(s.events, 8u);
    // The closed windows are remembered beyond the take, so window 7 is not closed a second time.
    fake.fire(36, R"({"id": 7, "action": "created", "title": "Options"})");
    EXPECT_TRUE(take().closed_dialogs.empty());
}

TEST_F(Store, TileZoomCountsAsASizeChangeOnlyWhenNew) {
    EXPECT_EQ(store.read_tile_zoom(kDoc), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    // Zero for both is what an unset zoom reads as, so setting it is no change.
    store.set_tile_zoom(kDoc, 0, 0);
    EXPECT_TRUE(store.take_changed().empty());
    store.set_tile_zoom(kDoc, 256, 3840);
    DocState s = take();
    EXPECT_EQ(s.size_changes, 1u);
    store.set_tile_zoom(kDoc, 256, 3840);
    EXPECT_TRUE(store.take_changed().empty());
    EXPECT_EQ(store.read_tile_zoom(kDoc), (std::pair<std::int32_t, std::int32_t>{256, 3840}));
    EXPECT_EQ(store.read_tile_zoom(kDoc + 1), (std::pair<std::int32_t, std::int32_t>{0, 0}));

    store.seed_focus_paragraph(kDoc, R"({"content": "First paragraph", "position": 0})");
    s = take();
    // The new zoom was the first event and the seed is the second; the two repeated zooms added
    // none.
    EXPECT_EQ(s.events, 2u);
    EXPECT_EQ(s.edit_text, "First paragraph");
    EXPECT_EQ(s.a11y_caret, 0u);
}

TEST_F(Store, DeadlineWaits) {
    using Clock = std::chrono::steady_clock;
    // Unknown documents: the state and edit waits end at once (far sooner than their limit, however busy the
    // machine), the crop wait takes its whole limit.
    auto start = Clock::now();
    EXPECT_EQ(store.wait_for_state(kDoc + 1, ".uno:Bold", "true", 600s), std::nullopt);
    EXPECT_EQ(store.wait_for_cell_edit_change(kDoc + 1, "", 600s), std::nullopt);
    EXPECT_LT(Clock::now() - start, 300s);
    start = Clock::now();
    EXPECT_FALSE(store.wait_for_crop_mode(kDoc + 1, 100ms));
    EXPECT_GE(Clock::now() - start, 100ms);

    start = Clock::now();
    // A known document without a value for the command waits out the limit, unlike the unknown one
    // above.
    EXPECT_EQ(store.wait_for_state(kDoc, ".uno:Bold", "true", 100ms), std::nullopt);
    EXPECT_GE(Clock::now() - start, 100ms);
    fake.fire(8, ".uno:Bold=false");
    // At the deadline the last known value is returned although it is not the wanted one, so a
    // caller must compare the result.
    EXPECT_EQ(store.wait_for_state(kDoc, ".uno:Bold", "true", 50ms), "false");

    // A report from another thread ends the waits early.
    std::thread engine([&] {
        // A change to another command must not end the wait for Bold.
        fake.fire(8, ".uno:Italic=true");
        fake.fire(8, ".uno:Bold=true");
        fake.fire(6, R"(1, 2, 3, 4, {"isCropMode": true})");
        fake.fire(46, R"({"jsontype": "formulabar", "data": {"control_id": "sc_input_window",)"
                      R"( "action_type": "setText", "text": "=A"}})");
    });
    // The three waits run one after another while the reports may already be in. They still
    // succeed because each looks at kept state and needs no fresh callback.
    EXPECT_EQ(store.wait_for_state(kDoc, ".uno:Bold", "true", 60s), "true");
    EXPECT_TRUE(store.wait_for_crop_mode(kDoc, 60s));
    EXPECT_EQ(store.wait_for_cell_edit_change(kDoc, "", 60s), "=A");
    engine.join();
    // The text is still the one passed in, so the wait runs to its limit and then returns the
    // current text.
    EXPECT_EQ(store.wait_for_cell_edit_change(kDoc, "=A", 10ms), "=A");
}

TEST_F(Store, CommandResultAndGraphicSelectionWaits) {
    using Clock = std::chrono::steady_clock;
    EXPECT_EQ(store.wait_for_command_result(kDoc + 1, ".uno:Bold", 10s), std::nullopt);
    EXPECT_FALSE(store.wait_for_graphic_selection(kDoc + 1, 10s));
    auto start = Clock::now();
    EXPECT_EQ(store.wait_for_command_result(kDoc, ".uno:Bold", 100ms), std::nullopt);
    EXPECT_FALSE(store.wait_for_graphic_selection(kDoc, 100ms));
    // The two waits ran one after the other, each for its full 100 ms.
    EXPECT_GE(Clock::now() - start, 200ms);

    // A late result of an earlier post is dropped, not taken as this post's answer.
    fake.fire(16, R"({"commandName": ".uno:Repaginate", "success": true})");
    EXPECT_EQ(store.wait_for_command_result(kDoc, ".uno:SelectAll", 50ms), std::nullopt);
    EXPECT_EQ(store.take_command_result(kDoc), std::nullopt);

    std::thread engine([&] {
        fake.fire(16, R"({"commandName": ".uno:Repaginate", "success": true})");
        fake.fire(16, R"({"commandName": ".uno:SelectAll", "success": false})");
        fake.fire(6, "1, 2, 3, 4");
    });
    // The wait may see the Repaginate result first or find that SelectAll has already replaced it;
    // both ways it must end with SelectAll.
    auto result = store.wait_for_command_result(kDoc, ".uno:SelectAll", 60s);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->command, ".uno:SelectAll");
    // A failed command is an answer too and ends the wait.
    EXPECT_FALSE(result->success);
    EXPECT_TRUE(store.wait_for_graphic_selection(kDoc, 60s));
    engine.join();
    // Taken: a second wait sees no result.
    EXPECT_EQ(store.wait_for_command_result(kDoc, ".uno:SelectAll", 0ns), std::nullopt);
}

// Inside the engine's loop the callbacks a request waits for come on the request's own thread, once the
// request has let go of it.
TEST_F(Store, ARequestsWaitPausesAndSeesTheCallbackThatCameMeanwhileOnItsThread) {
    vorn_lok::worker::allow_pauses();
    // Lives outside the request, because the lambda writes to it only after the request is
    // resumed.
    std::optional<CommandResult> result;
    // False means that the request has paused in its wait and given this thread back. A blocking
    // wait would hold the thread, and the callback below could not come in time.
    ASSERT_FALSE(vorn_lok::worker::start_request(
        [&] { result = store.wait_for_command_result(kDoc, ".uno:SelectAll", 60s); }));
    fake.fire(16, R"({"commandName": ".uno:SelectAll", "success": true})");
    // True means that the request ran to its end: it found the result that arrived during the
    // pause.
    EXPECT_TRUE(vorn_lok::worker::resume_request());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->success);
}

TEST_F(Store, TheToolsCountAsBackFromAnObjectOnlyWhenTheContextLeavesOne) {
    EXPECT_FALSE(store.object_tools_left_within(kDoc, 600s));
    // Moving from Text to Table leaves no object, since neither of them is one.
    fake.fire(39, "com.sun.star.text.TextDocument Text");
    fake.fire(39, "com.sun.star.text.TextDocument Table");
    EXPECT_FALSE(store.object_tools_left_within(kDoc, 600s));
    // Entering a frame and going on to a graphic stays among objects, so nothing has been left
    // yet.
    fake.fire(39, "com.sun.star.text.TextDocument Frame");
    fake.fire(39, "com.sun.star.text.TextDocument Graphic");
    EXPECT_FALSE(store.object_tools_left_within(kDoc, 600s));
    fake.fire(39, "com.sun.star.text.TextDocument Text");
    // Graphic to Text is the first step out of an object, and it lies within the last 600 s; with
    // a limit of zero it is already too old.
    EXPECT_TRUE(store.object_tools_left_within(kDoc, 600s));
    EXPECT_FALSE(store.object_tools_left_within(kDoc, 0ns));
    EXPECT_FALSE(store.object_tools_left_within(kDoc + 1, 600s));
}

TEST_F(Store, TheWritersWaitEndsWithTheFirstChange) {
    std::atomic<bool> woke{false};
    std::thread writer([&] {
        store.wait_for_change();
        woke = true;
    });
    // Type 3 is not handled, so the type 12 call is what ends the wait. It may come before the
    // thread starts waiting and must end the wait all the same.
    fake.fire(3, "ignored");
    fake.fire(12, "");
    writer.join();
    EXPECT_TRUE(woke);
    // Takes the first change, so the next part starts with nothing pending.
    take();
    // Closing a document whose change was not taken leaves nothing to take.
    fake.fire(12, "");
    store.unregister_document(kDoc, fake.handle());
    EXPECT_TRUE(store.take_changed().empty());
}

}  // namespace
