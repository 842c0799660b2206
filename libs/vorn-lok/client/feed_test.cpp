/*
 * Checks two halves of the client's document state path: the codec that turns a DocState into a
 * wire record and back, and the Feed that holds decoded states until a watcher takes them. The
 * codec tests build records by hand with a payload builder, so the byte layout is pinned apart
 * from the encoder, then probe cuts, ranges and oversized counts. The Feed tests follow one cycle:
 * insert a document, apply records that merge while nobody reads, and watch with the last event
 * count seen. A watch gives an error, a newer state, or nothing, in which case its waker runs on a
 * later change.
 */
#include "vorn-lok/client/feed.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "vorn-ipc/payload.hpp"

using namespace vorn_lok::client;
using vorn_ipc::Bytes;
using vorn_ipc::PayloadBuilder;

namespace {

// As a signed number this is -1, and its top bit is set, so the optional fields 24 to 26 use it to
// say that no value is present.
constexpr std::uint64_t kAll = ~std::uint64_t{0};

// A record written field by field from the wire table, each field at its empty form unless overridden.
using FieldWriter = std::function<void(PayloadBuilder&)>;
// Overrides replace a whole field, not a single number, so a test can give a field more or fewer
// bytes than its empty form. The ordered map then runs the writers by field number, whatever order
// the overrides were listed in; that order is the wire order.
Bytes record(std::map<int, FieldWriter> over = {}) {
    auto n = [](std::uint64_t v) { return [v](PayloadBuilder& b) { b.put_u64(v); }; };
    auto t = [](PayloadBuilder& b) { b.put_text(""); };
    std::map<int, FieldWriter> fields = {
        {1, n(5)},
        {2, n(0)},
        {3, n(0)},
        {4, n(0)},
        {5, n(0)},
        {6, n(0)},
        {7, n(0)},
        {8, n(0)},
        {9, t},
        {10, n(0)},
        {11, n(0)},
        {12, n(0)},
        {13, n(0)},
        {14, n(0)},
        {15, n(0)},
        {16, n(0)},
        {17, t},
        {18, n(0)},
        {19, n(0)},
        {20, n(0)},
        {21, n(0)},
        {22, n(0)},
        {23, t},
        {24, n(kAll)},
        {25, [](PayloadBuilder& b) { b.put_u64(kAll), b.put_u64(kAll); }},
        {26,
         [](PayloadBuilder& b) {
             // Four all-ones numbers read as a rectangle of width -1, and a negative width means
             // no cell cursor.
             for (int i = 0; i < 4; ++i) b.put_u64(kAll);
         }},
        {27, t},
        {28, t},
        {29, n(0)},
        {30, n(0)},
        {31, n(0)},
        {32, n(0)},
        {33, t},
        {34, n(0)},
        {35, n(0)},
        {36, n(0)},
    };
    for (auto& [k, w] : over) fields[k] = w;
    PayloadBuilder b;
    for (auto& [k, w] : fields) w(b);
    return b.take();
}

// The cast keeps the two's complement bits, so -1 goes out as 64 one bits, the sign-extended form
// the decoder expects for coordinates.
void rect(PayloadBuilder& b, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    for (std::int64_t v : {x, y, w, h}) b.put_u64(static_cast<std::uint64_t>(v));
}

// Gives the fields values that differ from a default DocState, so one that the codec drops or
// swaps shows up in the comparison. A new DocState field needs a value here too, or the round trip
// passes without testing it.
DocState full_state() {
    DocState s;
    s.revision = 4;
    s.events = 17;
    s.invalidations = 9;
    s.invalidate_all = true;
    s.invalid_rects = {{0, 0, 100, 200}, {-5, 7, 1, 1}};
    s.cursor = TwipRect{1440, 1440, 20, 280};
    s.cursor_visible = true;
    s.mouse_pointer = "text";
    s.selection = {{1, 2, 3, 4}};
    s.graphic_selection = TwipRect{10, 20, 30, 40};
    s.crop_mode = true;
    s.review_changes = 2;
    s.search_events = 3;
    s.size_changes = 1;
    s.search_rects = {{5, 6, 7, 8}};
    s.context_menu = R"({"menu":[]})";
    s.notices = {"lok-worker: a cursor payload was unreadable"};
    s.missing_fonts = {"Calibri", "Cambria"};
    s.state_changes = {{".uno:Bold", "true"}, {".uno:CharFontName", kMixedState}};
    s.closed_dialogs = {"Keep current format"};
    s.ruler = {-1, 0, 1134};
    s.edit_text = "héllo";
    s.a11y_caret = 3;
    s.a11y_selection = std::pair<std::uint64_t, std::uint64_t>(1, 4);
    s.cell_cursor = TwipRect{0, 0, 1280, 256};
    s.cell_formula = "=SUM(A1:A3)";
    s.cell_address = "B2";
    s.part_changes = 6;
    s.geometry_changes = 7;
    s.reference_marks = {{{0, 0, 10, 10}, 0xff0000, 2}};
    s.functions = {{"SUM", "SUM(Number 1; Number 2)", "Adds"}};
    s.formula_usage = "SUM()";
    s.prompts = 8;
    s.prompt = EntryNotice{"Title", "Message", "stop", true};
    TableAxis cols{1, 2, 3, TableLimits{-1, 4, 5, 6}, {{10, 0, 20, false}, {30, 25, 40, true}}};
    // The column axis has limits and entries while this one has neither, so a single table covers
    // both forms of each.
    TableAxis rows{7, 8, -9, std::nullopt, {}};
    s.table = TableSelection{cols, rows};
    return s;
}

// An unexpected success records a failure and returns a default Error, since a result that holds a
// value has no error to read.
vorn::Error decode_error(const Bytes& b) {
    auto r = decode_state_record(b);
    EXPECT_FALSE(r);
    return r ? vorn::Error() : r.error();
}

}  // namespace

TEST(StateRecord, EmptyFormsMatchTheWireTable) {
    // Comparing with hand-written bytes matters because a round trip alone would still pass if the
    // encoder and decoder changed their layout together.
    EXPECT_EQ(encode_state_record(5, DocState{}), record());
    auto r = decode_state_record(record());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, 5u);
    EXPECT_EQ(r->second, DocState{});
}

TEST(StateRecord, RoundTripsEveryField) {
    // Field 35 carries a different payload for each pop-up kind, so each alternative gets its own
    // round trip. 4294967295 is the largest unsigned 32-bit value and must still be accepted.
    for (const CellPopup& popup :
         {CellPopup{NoPopup{}}, CellPopup{FilterMenu{3, 4294967295u}}, CellPopup{ChoiceList{0, 9}},
          CellPopup{EntryNotice{"t", "m", "s", false}}}) {
        DocState s = full_state();
        s.prompt = popup;
        // The document id has bits set above the low 32, so a codec that narrowed it would return
        // 1 here.
        Bytes wire = encode_state_record(0x1234567800000001, s);
        auto r = decode_state_record(wire);
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_EQ(r->first, 0x1234567800000001u);
        EXPECT_EQ(r->second, s);
        wire.push_back(0xee);  // bytes after the last field are ignored
        EXPECT_TRUE(decode_state_record(wire));
    }
}

TEST(StateRecord, EveryCutFailsAsAShortFrame) {
    Bytes wire = encode_state_record(5, full_state());
    // The loop stops one byte before the full length, because the complete record is valid. Cuts
    // inside a number, a text or a list must all end in the same error.
    for (std::size_t n = 0; n < wire.size(); ++n) {
        auto r = decode_state_record(std::span(wire).first(n));
        ASSERT_FALSE(r) << n;
        EXPECT_EQ(r.error().kind, vorn::ErrorKind::InvalidData);
        EXPECT_EQ(r.error().message, "a short frame");
    }
}

TEST(StateRecord, FieldReadingRules) {
    // Field 7 with two rectangles: the first is the cursor.
    auto two = decode_state_record(record({{7, [](PayloadBuilder& b) {
                                                b.put_u64(2);
                                                rect(b, 1, 2, 3, 4);
                                                rect(b, 5, 6, 7, 8);
                                            }}}));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->second.cursor, (TwipRect{1, 2, 3, 4}));

    // Rectangles and tab stops of the first part keep their low 32 bits without a range check.
    auto low = decode_state_record(record({{6,
                                            [](PayloadBuilder& b) {
                                                b.put_u64(1);
                                                // 0x100000005 keeps 5, -1 stays -1, and 0x80000000
                                                // becomes INT32_MIN because its low 32 bits are read
                                                // as signed.
                                                rect(b, 0x100000005, -1, 0x80000000, 0);
                                            }},
                                           {22, [](PayloadBuilder& b) {
                                                b.put_u64(1);
                                                b.put_u64(0xffffffff00000007);
                                            }}}));
    ASSERT_TRUE(low);
    EXPECT_EQ(low->second.invalid_rects, (std::vector<TwipRect>{{5, -1, INT32_MIN, 0}}));
    EXPECT_EQ(low->second.ruler, (std::vector<std::int32_t>{7}));

    // Truth values: any non-zero number; a11y values with the top bit set are none.
    auto flags =
        decode_state_record(record({{5, [](PayloadBuilder& b) { b.put_u64(7); }},
                                    {24, [](PayloadBuilder& b) { b.put_u64(std::uint64_t{1} << 63); }},
                                    {25, [](PayloadBuilder& b) { b.put_u64(2), b.put_u64(kAll); }}}));
    ASSERT_TRUE(flags);
    EXPECT_TRUE(flags->second.invalidate_all);
    EXPECT_EQ(flags->second.a11y_caret, std::nullopt);
    EXPECT_EQ(flags->second.a11y_selection, std::nullopt);

    // An empty context menu text is none.
    EXPECT_EQ(decode_state_record(record())->second.context_menu, std::nullopt);

    // A cell cursor with a negative width is none; one whose x is 2^31 fails the record.
    auto no_cell = decode_state_record(record({{26, [](PayloadBuilder& b) { rect(b, 4, 4, -1, 10); }}}));
    ASSERT_TRUE(no_cell);
    EXPECT_EQ(no_cell->second.cell_cursor, std::nullopt);
    auto out = vorn::Error::other("out of range integral type conversion attempted");
    // 0x80000000 is 2147483648, one above the signed 32-bit maximum. Unlike the rectangles of
    // field 6, the cell cursor is range checked, and the failure loses the whole record.
    EXPECT_EQ(decode_error(record({{26, [](PayloadBuilder& b) { rect(b, 0x80000000, 0, 1, 1); }}})), out);
    EXPECT_EQ(decode_error(record({{31,
                                    [](PayloadBuilder& b) {
                                        b.put_u64(1);
                                        rect(b, 0, 0, 1, 1);
                                        b.put_u64(0x100000000);  // a colour beyond 32 bits
                                        b.put_u64(0);
                                    }}})),
              out);
    // The last number is 2^32, one more than 32 bits can hold.
    EXPECT_EQ(decode_error(record(
                  {{35, [](PayloadBuilder& b) { b.put_u64(1), b.put_u64(1), b.put_u64(1ull << 32); }}})),
              out);
    // After the leading 1 that marks a table as present, the axis's second number is 2^31. The
    // record ends before the axis is complete, yet the range error is expected, so the check must
    // come before the read that would run short.
    EXPECT_EQ(decode_error(record(
                  {{36,
                    [](PayloadBuilder& b) {
                        b.put_u64(1);
                        for (std::uint64_t v : {std::uint64_t{1}, std::uint64_t{1} << 31, std::uint64_t{0}})
                            b.put_u64(v);
                    }}})),
              out);

    // A pop-up kind above 3.
    EXPECT_EQ(decode_error(record({{35, [](PayloadBuilder& b) { b.put_u64(4); }}})),
              vorn::Error::other("no request 4"));

    // Invalid UTF-8 in a text field.
    EXPECT_EQ(decode_error(record({{9, [](PayloadBuilder& b) { b.put_text("\xff"); }}})).message,
              "payload is no text");
}

// A count is only a claim by the sender. A decoder that reserved room for 2^40 items up front
// would ask for terabytes, so it has to find the end of the data by reading item by item.
TEST(StateRecord, HugeCountsInShortRecords) {
    constexpr std::uint64_t huge = std::uint64_t{1} << 40;
    // These fields are lists that start with a count. The record is built by hand up to the chosen
    // one and stops there, so no later field can supply bytes for the missing items.
    for (int field : {6, 10, 16, 18, 19, 20, 21, 22, 31, 32}) {
        SCOPED_TRACE(field);
        PayloadBuilder b;
        b.put_u64(5);
        for (int i = 2; i < field; ++i) {
            // Every field before the list in its empty form is 8 bytes of zero but the texts (4 bytes).
            bool text = i == 9 || i == 17 || i == 23 || i == 27 || i == 28;
            if (text) {
                b.put_text("");
            } else if (i == 24) {
                b.put_u64(kAll);
            } else if (i == 25) {
                b.put_u64(kAll), b.put_u64(kAll);
            } else if (i == 26) {
                for (int k = 0; k < 4; ++k) b.put_u64(kAll);
            } else {
                b.put_u64(0);
            }
        }
        b.put_u64(huge);
        b.put_u64(1);  // a little of the first item
        EXPECT_EQ(decode_error(b.bytes()).message, "a short frame");
    }
    // A table axis with a huge entry count.
    Bytes table = record({{36, [](PayloadBuilder& b) {
                               b.put_u64(1);
                               for (std::uint64_t v : {std::uint64_t{0}, std::uint64_t{0}, std::uint64_t{0},
                                                       huge, std::uint64_t{0}})
                                   b.put_u64(v);
                           }}});
    EXPECT_EQ(decode_error(table).message, "a short frame");
}

namespace {

DocState with(std::uint64_t events, std::vector<TwipRect> rects, std::vector<StateChange> changes) {
    DocState s;
    s.events = events;
    s.invalid_rects = std::move(rects);
    s.state_changes = std::move(changes);
    return s;
}

// Counts wake-ups through a shared counter: each waker holds its own reference, so the count stays
// valid and common to all copies, however long the feed keeps them.
struct WakeCount {
    std::shared_ptr<int> n = std::make_shared<int>(0);
    Feed::Waker waker() {
        return [n = n] { ++*n; };
    }
    int count() const { return *n; }
};

}  // namespace

TEST(Feed, TwoRecordsMergeBeforeTheWatcherRuns) {
    Feed feed;
    feed.insert(1);
    DocState first = with(1, {{1, 1, 1, 1}}, {{".uno:Bold", "true"}, {".uno:Italic", "false"}});
    first.invalidate_all = true;
    first.context_menu = "menu-1";
    first.notices = {"n1"};
    first.closed_dialogs = {"d1"};
    first.mouse_pointer = "text";
    first.missing_fonts = {"old"};
    DocState second = with(2, {{2, 2, 2, 2}}, {{".uno:Underline", "true"}, {".uno:Bold", "false"}});
    second.notices = {"n2"};
    second.mouse_pointer = "default";
    second.revision = 9;
    feed.apply(1, first);
    feed.apply(1, second);

    // The outer result tells whether the watch failed, the inner optional whether a state newer
    // than the given event count was waiting.
    auto got = feed.watch(1, 0, {});
    ASSERT_TRUE(got && *got);
    const DocState& s = **got;
    EXPECT_EQ(s.events, 2u);
    EXPECT_EQ(s.revision, 9u);
    EXPECT_TRUE(s.invalidate_all);
    EXPECT_EQ(s.invalid_rects, (std::vector<TwipRect>{{1, 1, 1, 1}, {2, 2, 2, 2}}));
    // A newer change to the same command removes the older one and goes to the end: Bold "true"
    // disappears, and Bold "false" follows Italic and Underline.
    EXPECT_EQ(s.state_changes,
              (std::vector<StateChange>{
                  {".uno:Italic", "false"}, {".uno:Underline", "true"}, {".uno:Bold", "false"}}));
    EXPECT_EQ(s.context_menu, "menu-1");  // the newer record had none
    EXPECT_EQ(s.notices, (std::vector<std::string>{"n1", "n2"}));
    EXPECT_EQ(s.closed_dialogs, (std::vector<std::string>{"d1"}));
    EXPECT_EQ(s.mouse_pointer, "default");
    EXPECT_TRUE(s.missing_fonts.empty());  // whole-state fields are the newer record's

    // The state was taken out: the next poll waits.
    auto again = feed.watch(1, 2, {});
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
}

TEST(Feed, ANewerContextMenuWins) {
    DocState a, b;
    a.context_menu = "old";
    b.context_menu = "new";
    EXPECT_EQ(merge_states(a, b).context_menu, "new");
    // An absent menu in the newer state must not erase one that the watcher has not yet seen.
    EXPECT_EQ(merge_states(b, DocState{}).context_menu, "new");
}

TEST(Feed, WatchersWaitForNewerStates) {
    Feed feed;
    feed.insert(1);
    feed.apply(1, with(3, {}, {}));
    WakeCount wakes;
    auto same = feed.watch(1, 3, wakes.waker());  // the caller already has events 3
    ASSERT_TRUE(same);
    EXPECT_FALSE(*same);
    EXPECT_EQ(wakes.count(), 0);

    feed.apply(1, with(4, {}, {}));
    EXPECT_EQ(wakes.count(), 1);
    feed.apply(1, with(5, {}, {}));
    EXPECT_EQ(wakes.count(), 1);  // each wake-up handle is used once
    // The two records applied since merged into one pending state, and 5 is newer than 3, so it
    // comes back at once.
    auto newer = feed.watch(1, 3, wakes.waker());
    ASSERT_TRUE(newer && *newer);
    EXPECT_EQ((*newer)->events, 5u);
}

TEST(Feed, ClosedAndUnknownDocuments) {
    Feed feed;
    feed.insert(1);
    WakeCount wakes;
    ASSERT_TRUE(feed.watch(1, 0, wakes.waker()));
    feed.remove(1);
    EXPECT_EQ(wakes.count(), 1);  // a close wakes the watchers

    ASSERT_TRUE(feed.watch(2, 0, {}).error() == vorn::Error::other("no such document"));
    auto closed = feed.watch(1, 0, {});
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), vorn::Error::other("no such document"));

    // A record for a closed document is dropped and wakes nobody.
    feed.insert(3);
    ASSERT_TRUE(feed.watch(3, 0, wakes.waker()));
    // The wake count stays at 1 although a watcher of document 3 is waiting, which shows that the
    // record was dropped before any waking.
    feed.apply(1, with(1, {}, {}));
    EXPECT_EQ(wakes.count(), 1);
    EXPECT_FALSE(feed.watch(1, 0, {}));

    // A record that comes before the open's reply creates the entry; the open's insert keeps its state.
    feed.apply(7, with(1, {{1, 2, 3, 4}}, {}));
    EXPECT_EQ(wakes.count(), 2);
    feed.insert(7);
    auto early = feed.watch(7, 0, {});
    ASSERT_TRUE(early && *early);
    EXPECT_EQ((*early)->invalid_rects.size(), 1u);
}

TEST(Feed, GoneFailsEveryWatch) {
    Feed feed;
    feed.insert(1);
    WakeCount wakes;
    ASSERT_TRUE(feed.watch(1, 0, wakes.waker()));
    feed.apply(1, with(1, {}, {}));
    ASSERT_TRUE(feed.watch(1, 5, wakes.waker()));  // waits: the pending state is not newer than 5
    feed.mark_gone();
    EXPECT_EQ(wakes.count(), 2);
    // Document 1 still holds a pending state and document 2 was never inserted, yet both get the
    // same error: the loss of the worker is checked ahead of either.
    for (std::uint64_t doc : {1, 2}) {
        auto r = feed.watch(doc, 0, {});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, vorn::ErrorKind::BrokenPipe);
        EXPECT_EQ(r.error().message, "the lok worker is gone");
    }
}

TEST(Feed, WakeUpsRunOutsideTheLock) {
    Feed feed;
    feed.insert(1);
    int polls = 0;
    // The waker registers itself again while it is being run. The new registration must wait for
    // the next apply; if it ran in the same round, the calls would never end.
    std::function<void()> poll = [&] {
        ++polls;
        // A woken task locks the feed at once: this would deadlock if the wake ran under the feed lock.
        (void)feed.watch(1, 100, poll);
    };
    ASSERT_TRUE(feed.watch(1, 100, poll));
    feed.apply(1, with(1, {}, {}));
    feed.apply(1, with(2, {}, {}));
    // One poll for each apply; the first watch was made directly and is not counted. No state
    // reaches event 100, so each poll goes back to waiting.
    EXPECT_EQ(polls, 2);
}

TEST(Feed, ARacingWatcherMissesNothing) {
    Feed feed;
    feed.insert(1);
    constexpr int kRecords = 2000;
    std::thread writer([&] {
        // Each record carries its own number both as the event count and as the rectangle's x, so
        // the merged rectangles later show exactly which records arrived and in what order.
        for (int i = 1; i <= kRecords; ++i) feed.apply(1, with(i, {{i, 0, 1, 1}}, {}));
    });
    std::mutex m;
    std::condition_variable cv;
    bool woken = false;
    std::uint64_t last = 0;
    std::vector<TwipRect> seen;
    // With a deadline, a lost wake-up shows as a failed size check instead of a test that hangs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (last < kRecords && std::chrono::steady_clock::now() < deadline) {
        auto r = feed.watch(1, last, [&] {
            std::lock_guard g(m);
            woken = true;
            cv.notify_all();
        });
        ASSERT_TRUE(r);
        if (*r) {
            last = (*r)->events;
            seen.insert(seen.end(), (*r)->invalid_rects.begin(), (*r)->invalid_rects.end());
            continue;
        }
        std::unique_lock g(m);
        // The wake may come after watch returned but before this wait began. The flag remembers
        // it, so the predicate is already true and the wait ends at once.
        cv.wait_until(g, deadline, [&] { return woken; });
        woken = false;
    }
    writer.join();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kRecords));
    // Exact values in sequence rule out a lost, repeated or reordered record, however the 2000
    // were grouped by merging.
    for (int i = 0; i < kRecords; ++i) EXPECT_EQ(seen[i].x, i + 1);
}
