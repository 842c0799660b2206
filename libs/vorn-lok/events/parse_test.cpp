/*
 * Feeds literal callback payloads to the parsers and compares the resulting values, so the
 * accepted spellings and the refusals are both pinned down. Three outcomes are kept apart: a
 * value, nothing for a payload that means nothing or belongs to another parser, and a failure for
 * one that cannot be read. In the tests of list payloads, a success holding an empty list differs
 * from a failure, which is why some checks compare with an empty vector and others expect false.
 * The accessibility test is the one that carries state from call to call, so its steps depend on
 * their order.
 */
#include "vorn-lok/events/parse.hpp"

#include <gtest/gtest.h>

#include "vorn-platform/logging/logging.hpp"

namespace {

using namespace vorn_lok::events;
using namespace vorn_lok::events::parse;
using vorn_lok::client::StateChange;

// The empty rectangle and the empty payload both give nothing without a notice, because they are
// legitimate "no rectangle" texts. Three numbers are too few, so that payload is reported.
TEST(PayloadRect, NoticesCarryTheLabelAndTheWholePayload) {
    std::vector<std::string> notices;
    EXPECT_EQ(read_payload_rect("cursor", "1, 2, 3, 4", notices), (TwipRect{1, 2, 3, 4}));
    EXPECT_EQ(read_payload_rect("cursor", "  EMPTY", notices), std::nullopt);
    EXPECT_EQ(read_payload_rect("cursor", "", notices), std::nullopt);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(read_payload_rect("invalidation", " 1, 2, 3", notices), std::nullopt);
    // The notice has two spaces after the colon: one from the sentence and one from the payload,
    // which is quoted untrimmed.
    EXPECT_EQ(notices, (std::vector<std::string>{"an unreadable invalidation:  1, 2, 3"}));
}

// The text form splits at the first equals sign, so ".uno:A=b=c" keeps "b=c" as its state, and an
// empty name or an empty state is still a change. In the JSON form a string state is taken as it
// is, while another kind becomes its compact JSON text: 12 gives "12" and a missing state gives
// "null". The mixed marker needs "dontcare" to be the boolean true, not the text. A payload that
// opens with a brace but is no JSON is not retried as name=value text.
TEST(StateChanges, TextAndJsonForms) {
    using S = std::optional<StateChange>;
    struct Case {
        std::string payload;
        S want;
    } cases[] = {
        {".uno:Bold=true", StateChange{".uno:Bold", "true"}},
        {"=x", StateChange{"", "x"}},
        {".uno:A=", StateChange{".uno:A", ""}},
        {".uno:A=b=c", StateChange{".uno:A", "b=c"}},
        {"no equals sign", S()},
        {"", S()},
        {R"({"commandName": ".uno:Bold", "state": "true"})", StateChange{".uno:Bold", "true"}},
        {R"({"commandName": ".uno:Bold", "state": true})", StateChange{".uno:Bold", "true"}},
        {R"({"commandName": ".uno:Size", "state": 12})", StateChange{".uno:Size", "12"}},
        {R"({"commandName": ".uno:X", "state": {"a": [1, 2]}})", StateChange{".uno:X", R"({"a":[1,2]})"}},
        {R"({"commandName": ".uno:X"})", StateChange{".uno:X", "null"}},
        {R"({"commandName": ".uno:X", "state": "on", "dontcare": true})",
         StateChange{".uno:X", vorn_lok::client::kMixedState}},
        {R"({"commandName": ".uno:X", "state": "on", "dontcare": "true"})", StateChange{".uno:X", "on"}},
        {R"({"commandName": 5, "state": "on"})", S()},
        {R"({"state": "on"})", S()},
        {"{.uno:Bold=true", S()},
    };
    for (const auto& c : cases) EXPECT_EQ(read_state_change(c.payload), c.want) << c.payload;
    auto mixed = read_state_change(R"({"commandName": ".uno:X", "dontcare": true})");
    ASSERT_TRUE(mixed);
    // The explicit length is needed because the marker begins with a zero byte; built from a plain
    // C string, the expected value would be empty.
    EXPECT_EQ(mixed->state, std::string("\0mixed", 6));
}

// The success flag has to be a JSON boolean. The text "true" is refused here, although a state
// change accepts it as a state.
TEST(CommandResults, BothMembersRequired) {
    EXPECT_EQ(read_command_result(R"({"commandName": ".uno:Save", "success": true, "result": {}})"),
              (CommandResult{".uno:Save", true}));
    for (std::string_view bad :
         {R"({"commandName": ".uno:Save", "success": "true"})", R"({"success": false})", "not json", ""})
        EXPECT_FALSE(read_command_result(bad)) << bad;
}

TEST(ContextChanges, TheLastWordIsTheContextAndOnlyObjectToolsCount) {
    EXPECT_EQ(read_context("com.sun.star.text.TextDocument Graphic"), "Graphic");
    EXPECT_EQ(read_context("Text"), "Text");
    EXPECT_EQ(read_context(""), "");
    for (std::string_view object : {"Graphic", "Frame", "OLE", "Media", "Draw"})
        EXPECT_TRUE(is_object_context(object)) << object;
    // "DrawText" and "DrawPage" guard against matching by prefix: they begin with the object
    // context "Draw" but must not count as one.
    for (std::string_view text : {"Text", "Table", "DrawText", "Cell", "DrawPage", ""})
        EXPECT_FALSE(is_object_context(text)) << text;
}

// An element may list several rectangles separated by semicolons, and the first stands for the
// hit, so "1,2,3,4;9,9,9,9" contributes {1, 2, 3, 4}.
TEST(SearchHits, FirstRectangleOfEveryElement) {
    auto hits = read_search_hits(
        R"({"searchString": "a", "searchResultSelection": [{"part": "0", "rectangles": "1,2,3,4;9,9,9,9"},)"
        R"( {"part": "0", "rectangles": "5,6,7,8"}]})");
    EXPECT_EQ(hits, (std::vector<TwipRect>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
    EXPECT_EQ(read_search_hits(R"({"searchResultSelection": []})"), std::vector<TwipRect>{});
    // One element without a usable rectangle fails the whole list, even though the element after
    // it is good. A missing or non-array member fails as well, unlike the empty array above.
    for (std::string_view bad :
         {R"({"searchResultSelection": [{"rectangles": "EMPTY"}, {"rectangles": "1,2,3,4"}]})",
          R"({"searchResultSelection": "1,2,3,4"})", R"({})", "nope"})
        EXPECT_FALSE(read_search_hits(bad)) << bad;
}

// The stops are found by scanning text, not by parsing JSON. Cut at the opening braces, the part
// after "tabs" gives ": ", then the empty key, then the piece with position 567 and style 1, which
// is the first piece searched for a stop.
TEST(TabStopPayloads, TakeThePartAfterTheTabsMember) {
    std::string_view payload =
        R"({"margin1": "0", "tabs": { "": { "position": "567", "style": "1" } }, "x": 1})";
    EXPECT_EQ(read_tab_stops(payload), (std::vector<std::int32_t>{567}));
    EXPECT_TRUE(read_tab_stops(R"({"margin1": "0"})").empty());
    EXPECT_TRUE(read_tab_stops("").empty());
    // Only up to the next "tabs".
    EXPECT_TRUE(read_tab_stops(R"({"tabs": { "tabs": { "": { "position": 1, "style": 0 } } }})").empty());
}

// An id may be a number or a decimal text with an optional plus, but it must fit 32 unsigned bits:
// 4294967295 passes and 4294967296 does not, in either spelling. A title that is no string falls
// back to "text", and an opened window may lack both. A title change without a title gives
// nothing, as does a tooltip or an action of another name.
TEST(WindowNotices, WindowForm) {
    using W = std::optional<WindowNotice>;
    using K = WindowNotice::Kind;
    struct Case {
        std::string payload;
        W want;
    } cases[] = {
        {R"({"id": "7", "action": "created", "type": "dialog", "title": "Options"})",
         WindowNotice{K::Opened, 7, "Options"}},
        {R"({"id": 7, "action": "created", "type": "dialog", "text": "Alt"})",
         WindowNotice{K::Opened, 7, "Alt"}},
        {R"({"id": "+7", "action": "created"})", WindowNotice{K::Opened, 7, std::nullopt}},
        {R"({"id": 7, "action": "created", "title": 5, "text": "T"})", WindowNotice{K::Opened, 7, "T"}},
        {R"({"id": "7", "action": "created", "type": "tooltip", "title": "Tip"})", W()},
        {R"({"id": 4294967295, "action": "created"})", WindowNotice{K::Opened, 4294967295u, std::nullopt}},
        {R"({"id": 4294967296, "action": "created"})", W()},
        {R"({"id": "4294967296", "action": "created"})", W()},
        {R"({"id": -1, "action": "created"})", W()},
        {R"({"id": "-1", "action": "created"})", W()},
        {R"({"id": "+", "action": "created"})", W()},
        {R"({"id": 1.5, "action": "created"})", W()},
        {R"({"action": "created"})", W()},
        {R"({"id": 3, "action": "title_changed", "title": "New"})", WindowNotice{K::TitleChanged, 3, "New"}},
        {R"({"id": 3, "action": "title_changed"})", W()},
        {R"({"id": 3, "action": "invalidate", "title": "x"})", W()},
        {R"({"id": 3, "action": 5})", W()},
        {"created", W()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_window_notice(c.payload, WindowForm::Window), c.want) << c.payload;
}

// The dialog form opens on "update" or on no action at all, and it requires the jsontype "dialog".
// A repeated notice for the same id therefore reads as Opened again.
TEST(WindowNotices, DialogForm) {
    using K = WindowNotice::Kind;
    EXPECT_EQ(read_window_notice(R"({"jsontype": "dialog", "id": 12, "action": "update", "title": "Find"})",
                                 WindowForm::Dialog),
              (WindowNotice{K::Opened, 12, "Find"}));
    EXPECT_EQ(read_window_notice(R"({"jsontype": "dialog", "id": 12})", WindowForm::Dialog),
              (WindowNotice{K::Opened, 12, std::nullopt}));
    EXPECT_FALSE(
        read_window_notice(R"({"jsontype": "dialog", "id": 12, "action": "close"})", WindowForm::Dialog));
    EXPECT_FALSE(read_window_notice(R"({"jsontype": "sidebar", "id": 12})", WindowForm::Dialog));
    // The dialog form's "created" is just another action; the window form has no jsontype test.
    EXPECT_FALSE(
        read_window_notice(R"({"jsontype": "dialog", "id": 12, "action": "close"})", WindowForm::Window));
}

// Numbers may arrive as JSON numbers or as decimal texts, and the two are mixed on purpose. The
// four limit members go together: the columns have them all, while the rows have none and so get
// no limits. An empty string for "entries" stands for an empty list.
TEST(TableSelections, AxesAndLimits) {
    std::string_view full = R"({"columns": {"left": "0", "right": 9000, "tableOffset": 1418,
        "leftMin": 0, "leftMax": 1, "rightMin": 2, "rightMax": "3",
        "entries": [{"position": 4500, "min": 4000, "max": 5000, "hidden": false}]},
        "rows": {"left": 0, "right": 500, "tableOffset": 0, "entries": ""}})";
    auto table = read_table_selection(full);
    ASSERT_TRUE(table);
    // The first assertion covers the reading and this one the selection inside it; both must hold
    // before the axes are dereferenced.
    ASSERT_TRUE(*table);
    const auto& columns = (*table)->columns;
    EXPECT_EQ(columns.right, 9000);
    EXPECT_EQ(columns.table_offset, 1418);
    EXPECT_EQ(columns.limits, (vorn_lok::client::TableLimits{0, 1, 2, 3}));
    EXPECT_EQ(columns.entries, (std::vector<TableEntry>{{4500, 4000, 5000, false}}));
    EXPECT_FALSE((*table)->rows.limits);
    EXPECT_TRUE((*table)->rows.entries.empty());

    // The empty object is read successfully and says that no table is selected, so the outer value
    // is present and the inner one is not.
    auto none = read_table_selection("{}");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);

    // This valid axis completes most of the bad payloads, so that their refusal comes from the one
    // fault in the other axis: a partial set of limits, missing or non-empty text entries, a
    // fraction, or a "hidden" text in capitals. The first payload lacks its rows altogether.
    std::string_view axis = R"({"left": 0, "right": 1, "tableOffset": 0, "entries": []})";
    for (std::string bad : {
             std::string(R"({"columns": )") + std::string(axis) + "}",
             std::string(R"({"columns": {"left": 0, "right": 1, "tableOffset": 0, "entries": [],)"
                         R"( "leftMin": 0, "leftMax": 1}, "rows": )") +
                 std::string(axis) + "}",
             std::string(R"({"columns": {"left": 0, "right": 1, "tableOffset": 0}, "rows": )") +
                 std::string(axis) + "}",
             std::string(
                 R"({"columns": {"left": 0, "right": 1, "tableOffset": 0, "entries": "x"}, "rows": )") +
                 std::string(axis) + "}",
             std::string(
                 R"({"columns": {"left": 0.5, "right": 1, "tableOffset": 0, "entries": []}, "rows": )") +
                 std::string(axis) + "}",
             std::string(R"({"columns": {"left": 0, "right": 1, "tableOffset": 0, "entries": [)"
                         R"({"position": 1, "min": 0, "max": 2, "hidden": "TRUE"}]}, "rows": )") +
                 std::string(axis) + "}",
             std::string("[]"),
             std::string("no json"),
         })
        EXPECT_FALSE(read_table_selection(bad)) << bad;
}

// A mark's colour is hexadecimal text and its part is decimal text. As with search hits, a single
// mark with an empty rectangle fails the list.
TEST(ListPayloads, MarksFunctionsAndFonts) {
    auto marks = read_marks(R"({"marks": [{"rectangle": "1,2,3,4", "color": "00ff00", "part": "2"}]})");
    EXPECT_EQ(marks, (std::vector<ReferenceMark>{{{1, 2, 3, 4}, 0x00ff00, 2}}));
    EXPECT_FALSE(read_marks(R"({"marks": [{"rectangle": "EMPTY", "color": "00ff00", "part": "2"}]})"));
    EXPECT_FALSE(read_marks(R"({"mark": []})"));

    // The bare word "hidetip" is a successful empty list although it is no JSON. The match is
    // exact, so "Hidetip" below is a failure.
    EXPECT_EQ(read_functions("hidetip"), std::vector<CalcFunction>{});
    // The raw string needs its own delimiter because the signature ends in a parenthesis followed
    // by a quote, which would close a plain raw string early.
    EXPECT_EQ(read_functions(R"j([{"signature": "ABS(Number)", "description": "Absolute"}])j"),
              (std::vector<CalcFunction>{{"ABS", "ABS(Number)", "Absolute"}}));
    for (std::string_view bad : {"Hidetip", R"j({"signature": "A()", "description": "d"})j",
                                 R"j([{"signature": "ABS(Number)"}])j", "["})
        EXPECT_FALSE(read_functions(bad)) << bad;

    EXPECT_EQ(read_missing_fonts(R"({"fontsmissing": ["A", "B"]})"), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(read_missing_fonts(R"({"fontsmissing": ["A", 2]})"));
    EXPECT_FALSE(read_missing_fonts(R"({"fontsmissing": "A"})"));
}

// Formula bar text is taken when the control id, the action type and a string "text" all fit; one
// wrong member gives nothing, not an empty string.
TEST(SheetPayloads, FormulaBarUsageAndPopups) {
    EXPECT_EQ(read_formula_bar_text(R"({"jsontype": "formulabar", "data": {"control_id": "sc_input_window",)"
                                    R"j( "action_type": "setText", "text": "=SUM(A1)"}})j"),
              "=SUM(A1)");
    EXPECT_FALSE(read_formula_bar_text(R"({"jsontype": "formulabar", "data": {"control_id": "other",)"
                                       R"( "action_type": "setText", "text": "x"}})"));
    EXPECT_FALSE(
        read_formula_bar_text(R"({"jsontype": "formulabar", "data": {"control_id": "sc_input_window",)"
                              R"( "action_type": "setText", "text": 5}})"));
    EXPECT_FALSE(read_formula_bar_text(R"({"jsontype": "dialog", "id": 1})"));

    EXPECT_EQ(read_formula_usage(R"j({"type": "formulausage", "text": "SUM(...)"})j"), "SUM(...)");
    EXPECT_FALSE(read_formula_usage(R"({"type": "autofilter", "text": "x"})"));

    using vorn_lok::client::CellPopup;
    using P = std::optional<CellPopup>;
    // Columns and rows must be whole JSON numbers from 0 to 4294967295. Unlike a window id, the
    // text "1" is refused. An entry notice needs its "accepted" member, and a formula usage
    // payload is no popup, since read_formula_usage reads that type.
    struct Case {
        std::string payload;
        P want;
    } cases[] = {
        {R"({"type": "autofilter", "col": 2, "row": 4294967295})",
         CellPopup(vorn_lok::client::FilterMenu{2, 4294967295u})},
        {R"({"type": "datalist", "col": 0, "row": 1})", CellPopup(vorn_lok::client::ChoiceList{0, 1})},
        {R"({"type": "validityerror", "title": "T", "message": "M", "style": "stop", "accepted": false})",
         CellPopup(vorn_lok::client::EntryNotice{"T", "M", "stop", false})},
        {R"({"type": "autofilter", "col": -1, "row": 1})", P()},
        {R"({"type": "autofilter", "col": 1.5, "row": 1})", P()},
        {R"({"type": "autofilter", "col": "1", "row": 1})", P()},
        {R"({"type": "autofilter", "col": 4294967296, "row": 1})", P()},
        {R"({"type": "datalist", "col": 1})", P()},
        {R"({"type": "validityerror", "title": "T", "message": "M", "style": "stop"})", P()},
        {R"({"type": "formulausage", "text": "x"})", P()},
        {"x", P()},
    };
    for (const auto& c : cases) EXPECT_EQ(read_cell_popup(c.payload), c.want) << c.payload;
}

// The calls share one state, and most checks rely on what the calls before them left there. A
// selection takes its end from the text "2" as readily as from a number.
TEST(A11yPayloads, UpdatesAndResets) {
    vorn_lok::client::DocState s;
    apply_a11y_payload(62, R"({"content": "Hello", "position": 3, "start": 1, "end": "2"})", s);
    EXPECT_EQ(s.edit_text, "Hello");
    EXPECT_EQ(s.a11y_caret, 3u);
    EXPECT_EQ(s.a11y_selection, (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
    // Missing members leave the fields; a present unreadable one clears its field.
    apply_a11y_payload(63, R"({"position": null})", s);
    EXPECT_EQ(s.edit_text, "Hello");
    EXPECT_EQ(s.a11y_caret, 3u);
    // A negative caret is no count, and one bad end discards the whole selection even though its
    // start is readable.
    apply_a11y_payload(63, R"({"position": -1, "start": 4, "end": "x"})", s);
    EXPECT_EQ(s.a11y_caret, std::nullopt);
    EXPECT_EQ(s.a11y_selection, std::nullopt);
    // The cell types read the nested paragraph.
    apply_a11y_payload(67, R"({"content": "top", "paragraph": {"content": "inner", "position": 1}})", s);
    EXPECT_EQ(s.edit_text, "inner");
    EXPECT_EQ(s.a11y_caret, 1u);

    // Picking an entry replaces the text and drops the caret of 1 set by the previous call.
    // Removing one leaves an empty text, not an absent one.
    apply_a11y_payload(69, R"({"action": "add", "text": "picked"})", s);
    EXPECT_EQ(s.edit_text, "picked");
    EXPECT_EQ(s.a11y_caret, std::nullopt);
    apply_a11y_payload(69, R"({"action": "remove", "text": "gone"})", s);
    EXPECT_EQ(s.edit_text, "");

    namespace capture_log = vorn_platform::logging::capture_log;
    capture_log::capture("warn");
    // Clearing before the call lets the count of one below stand for the bad payload alone.
    capture_log::clear();
    // A known text shows that an unparsable payload logs a warning and leaves the state as it was.
    s.edit_text = "kept";
    apply_a11y_payload(62, "not json", s);
    EXPECT_EQ(s.edit_text, "kept");
    auto records = capture_log::records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "lok: an a11y payload is not JSON");
    EXPECT_EQ(records[0].target, "vorn_lok::events::parse");
}

// An action whose members are missing or of the wrong kind stays in the list with empty texts, so
// the positions of the others do not shift. An absent or non-array "actions" is an empty list;
// text that is no JSON is an error.
TEST(UndoLists, ActionsInOrder) {
    auto list = read_undo_list(
        R"({"actions": [{"index": 1, "comment": "Typing", "dateTime": "2024"}, {"comment": 3}]})");
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<UndoAction>{{"Typing", "2024"}, {"", ""}}));
    EXPECT_EQ(read_undo_list(R"({"actions": {}})").value(), std::vector<UndoAction>{});
    EXPECT_EQ(read_undo_list(R"({})").value(), std::vector<UndoAction>{});
    auto bad = read_undo_list("{");
    ASSERT_FALSE(bad);
    // The rest of the message comes from the JSON parser, so only the prefix is compared.
    EXPECT_TRUE(bad.error().message.starts_with("a bad undo list: ")) << bad.error().message;
}

}  // namespace
