/*
 * Feeds literal payloads to the readers and compares what comes back, with no engine or document
 * involved. JSON literals pass through `read_json` first, so the field, element and list tests
 * rest on the reader that the first test covers, while the rectangle, selection and tab stop scans
 * take raw text. Most cases sit in tables that print the failing input. The tests tell apart three
 * outcomes that are easy to mix up: a value, a readable payload that holds nothing, and a refusal.
 */
#include "vorn-lok/events/records.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vorn_lok::events;

// Only for literals that `read_json` accepts, since the result is unwrapped without a check; texts
// that must be refused call `read_json` directly.
Json json(std::string_view text) { return read_json(text).value(); }

TEST(JsonReader, WholeTextDepthAndMissingMembers) {
    EXPECT_TRUE(read_json(" {\"a\": 1} \t\r\n"));
    // A second value counts as trailing text, so "{}{}" is refused just as "{} x" is, and an empty
    // text is no value at all.
    for (std::string_view bad : {"", "{", "{} x", "{}{}", "[1,]", "nul", "'a'"})
        EXPECT_FALSE(read_json(bad)) << bad;
    // These are the two sides of the nesting limit: 127 open arrays are still read, and one more
    // is refused with the limit's own message.
    std::string deep_ok = std::string(127, '[') + std::string(127, ']');
    std::string too_deep = std::string(128, '[') + std::string(128, ']');
    EXPECT_TRUE(read_json(deep_ok));
    auto refused = read_json(too_deep);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "JSON nested 128 levels or more");
    // A huge nesting is refused without building a tree.
    EXPECT_FALSE(read_json(std::string(1'000'000, '[')));

    Json object = json(R"({"a": {"b": 2}, "n": null})");
    EXPECT_EQ(member(member(object, "a"), "b"), Json(2));
    EXPECT_TRUE(member(object, "missing").is_null());
    EXPECT_TRUE(member(Json(3), "a").is_null());
    // A missing member reads as null, and null has no members either, so lookups can be chained
    // without a check at each step.
    EXPECT_TRUE(member(member(object, "missing"), "deeper").is_null());
}

// Numbers and strings share the same range, -2147483648 to 2147483647. A JSON number with a
// fraction part is refused even when it is whole, as 1418.0 is, and a string may hold nothing but
// one optional sign and digits, so blanks around it refuse.
TEST(FieldReaders, IntField) {
    struct Case {
        const char* json;
        std::optional<std::int32_t> want;
    } cases[] = {
        {"1418", 1418},
        {"\"1418\"", 1418},
        {"-2147483648", -2147483648},
        {"\"-2147483648\"", -2147483648},
        {"\"+7\"", 7},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"\"2147483648\"", std::nullopt},
        {"-2147483649", std::nullopt},
        {"1418.0", std::nullopt},
        {"3.5", std::nullopt},
        {"\"\"", std::nullopt},
        {"\"+\"", std::nullopt},
        {"\"-\"", std::nullopt},
        {"\" 5\"", std::nullopt},
        {"\"5 \"", std::nullopt},
        {"\"+-5\"", std::nullopt},
        {"\"99999999999999999999999\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(int_field(json(c.json)), c.want) << c.json;
}

TEST(FieldReaders, CountsColoursDecimalsAndBooleans) {
    struct Case {
        const char* json;
        // One input goes through three readers, and the columns show where they part. The string
        // "12" is 12 as a count and as a decimal but 0x12, which is 18, as a colour. "100000000"
        // is too large for a colour, since nine hexadecimal digits starting with 1 need 33 bits.
        // "-0" passes only as a count, because the other two take no minus sign.
        std::optional<std::uint64_t> count, colour, decimal;
    } cases[] = {
        {"0", 0, std::nullopt, std::nullopt},
        {"9223372036854775807", 9223372036854775807u, std::nullopt, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
        {"-1", std::nullopt, std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt, std::nullopt},
        {"\"12\"", 12, 0x12, 12},
        {"\"+3\"", 3, 3, 3},
        {"\"-0\"", 0, std::nullopt, std::nullopt},
        {"\"-3\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"ff\"", std::nullopt, 255, std::nullopt},
        {"\"+ff\"", std::nullopt, 255, std::nullopt},
        {"\"-ff\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"FFFFFFFF\"", std::nullopt, 0xffffffffu, std::nullopt},
        {"\"100000000\"", 100000000, std::nullopt, 100000000},
        {"\"18446744073709551615\"", std::nullopt, std::nullopt, 18446744073709551615u},
        {"\"18446744073709551616\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"+\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"1x\"", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        Json v = json(c.json);
        EXPECT_EQ(read_count(v), c.count) << c.json;
        EXPECT_EQ(read_hex_colour(v), c.colour) << c.json;
        EXPECT_EQ(read_decimal_text(v), c.decimal) << c.json;
    }
    EXPECT_EQ(read_bool(json("true")), true);
    EXPECT_EQ(read_bool(json("false")), false);
    // Text is no boolean for this reader, although the "hidden" field of a table entry does accept
    // "true" and "false" as strings.
    EXPECT_EQ(read_bool(json("\"true\"")), std::nullopt);
    EXPECT_EQ(read_bool(json("1")), std::nullopt);
}

TEST(RectText, Readings) {
    using R = std::optional<TwipRect>;
    // `readable` and `rect` are separate because a reading can succeed without a rectangle:
    // "EMPTY" gives true with no rectangle, while "EMPT" gives false. Blanks include the no-break
    // space and the em space, but not one between a sign and its digits. What follows the fourth
    // piece is not examined, so "1,2,3,4,x" still reads.
    struct Case {
        std::string text;
        bool readable;
        R rect;
    } cases[] = {
        {"1, 2, 3, 4", true, TwipRect{1, 2, 3, 4}},
        {"  1 ,2 , 3,  4  ", true, TwipRect{1, 2, 3, 4}},
        {"\u00a01,2,3,4\u2003", true, TwipRect{1, 2, 3, 4}},
        {"-1,+2,-2147483648,2147483647", true, TwipRect{-1, 2, -2147483648, 2147483647}},
        {"1,2,3,4,5,6", true, TwipRect{1, 2, 3, 4}},
        {"1,2,3,4,x", true, TwipRect{1, 2, 3, 4}},
        {"EMPTY", true, R()},
        {"  EMPTY", true, R()},
        {"EMPTY, 0", true, R()},
        {"EMPTY, 1, 2, 3, 4", true, R()},
        {"", true, R()},
        {" \t\n", true, R()},
        {"EMPT", false, R()},
        {"empty", false, R()},
        {"1, 2, 3", false, R()},
        {"1,,3,4", false, R()},
        {"1,a,3,4", false, R()},
        {"1,2,3,4.5", false, R()},
        {"1,2,3,2147483648", false, R()},
        {"1,2,3,- 4", false, R()},
    };
    for (const auto& c : cases) {
        auto read = read_rect_text(c.text);
        ASSERT_EQ(read.has_value(), c.readable) << c.text;
        // Rows that are meant to be unreadable reach this point too, and they have no value to
        // compare.
        if (read) {
            EXPECT_EQ(*read, c.rect) << c.text;
        }
    }
}

TEST(TextSelection, PiecesStayInOrderAndBadOnesAreReported) {
    // The closing ";" leaves an empty last piece, which reads as no rectangle and so lands in
    // neither list.
    auto s = read_text_selection("1,2,3,4; 5,6,7,8;");
    EXPECT_EQ(s.rects, (std::vector<TwipRect>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
    EXPECT_TRUE(s.unreadable.empty());
    EXPECT_EQ(read_text_selection("1,2,3,4; 5,6,7,8").rects, s.rects);

    // One bad piece does not spoil the selection, unlike the all-or-nothing rule of `read_list`:
    // "9,9,9" is reported, "EMPTY" disappears without a report, and the piece after them is still
    // read.
    s = read_text_selection("1,2,3,4;9,9,9;EMPTY;5,6,7,8");
    EXPECT_EQ(s.rects, (std::vector<TwipRect>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
    EXPECT_EQ(s.unreadable, (std::vector<std::string>{"9,9,9"}));
    EXPECT_TRUE(read_text_selection("").rects.empty());
}

TEST(TextSelection, HugeInputs) {
    std::string many;
    // Each rectangle carries its own index as x, so the last x of 99,999 together with the size
    // shows that no piece was lost at the end.
    for (int i = 0; i < 100'000; ++i) many += fmt::format("{},0,10,10;", i);
    auto s = read_text_selection(many);
    ASSERT_EQ(s.rects.size(), 100'000u);
    EXPECT_EQ(s.rects.back().x, 99'999);
    // A number of a million digits is no 32-bit value, and no rectangle.
    std::string long_number(1'000'000, '9');
    EXPECT_FALSE(read_rect_text("1,2,3," + long_number));
    // The JSON string is built directly here, so the digits reach `int_field` without passing
    // through the JSON reader.
    EXPECT_FALSE(int_field(Json(long_number)));
}

TEST(ElementReaders, ReferenceMarks) {
    auto mark = read_reference_mark(json(R"({"rectangle": "1, 2, 3, 4", "color": "+ff", "part": "+3"})"));
    EXPECT_EQ(mark, (ReferenceMark{{1, 2, 3, 4}, 255, 3}));
    // Each row spoils a single field. "EMPTY" is a readable rectangle text, yet a mark needs an
    // actual rectangle, and "part" has to be a decimal string, so the plain number 0 refuses.
    for (std::string_view bad : {
             R"({"rectangle": "EMPTY", "color": "ff", "part": "0"})",
             R"({"rectangle": "1,2,3", "color": "ff", "part": "0"})",
             R"({"rectangle": "1,2,3,4", "color": "-ff", "part": "0"})",
             R"({"rectangle": "1,2,3,4", "color": "ff", "part": 0})",
             R"({"rectangle": "1,2,3,4", "part": "0"})",
         })
        EXPECT_FALSE(read_reference_mark(json(bad))) << bad;
}

TEST(ElementReaders, TableEntries) {
    auto boolean = read_table_entry(json(R"({"position": 1418, "min": 0, "max": 9000, "hidden": true})"));
    auto text =
        read_table_entry(json(R"({"position": "1418", "min": "0", "max": "9000", "hidden": "true"})"));
    ASSERT_TRUE(boolean);
    // The numeric and the quoted spelling of the same entry must give equal records.
    EXPECT_EQ(boolean, text);
    EXPECT_EQ(*boolean, (TableEntry{1418, 0, 9000, true}));
    EXPECT_EQ(read_table_entry(json(R"({"position": 1, "min": 0, "max": 2, "hidden": "false"})"))->hidden,
              false);
    // The engine writes an unbounded row as the largest 64-bit integer: it reads as the 32-bit range's end.
    EXPECT_EQ(
        read_table_entry(json(R"({"position": 0, "min": 0, "max": 9223372036854775807, "hidden": false})")),
        (TableEntry{0, 0, 2'147'483'647, false}));
    // The lower end is clamped in the same way: a "min" below the 32-bit range becomes
    // -2147483648.
    EXPECT_EQ(
        read_table_entry(json(R"({"position": 0, "min": -9223372036854775807, "max": 5, "hidden": false})")),
        (TableEntry{0, -2'147'483'647 - 1, 5, false}));
    // Clamping is limited to "min" and "max" given as JSON integers. The same huge value refuses
    // the entry when it is the position or when it is written as a string.
    for (std::string_view bad : {
             R"({"position": 1418.0, "min": 0, "max": 1, "hidden": false})",
             R"({"position": 1, "min": 0, "max": 1, "hidden": "True"})",
             R"({"position": 1, "min": 0, "max": 1, "hidden": 1})",
             R"({"position": 1, "min": 0, "hidden": false})",
             R"({"position": 9223372036854775807, "min": 0, "max": 1, "hidden": false})",
             R"({"position": 1, "min": 0, "max": "9223372036854775807", "hidden": false})",
         })
        EXPECT_FALSE(read_table_entry(json(bad))) << bad;
}

TEST(ElementReaders, SearchHitsFunctionsFontsAndUndoActions) {
    EXPECT_EQ(read_search_hit(json(R"({"part": "0", "rectangles": "1,2,3,4; 5,6,7,8"})")),
              (TwipRect{1, 2, 3, 4}));
    // Only the first piece is considered, so a readable rectangle after "EMPTY" does not rescue
    // the hit.
    EXPECT_FALSE(read_search_hit(json(R"({"rectangles": "EMPTY; 5,6,7,8"})")));
    EXPECT_FALSE(read_search_hit(json(R"({"rectangles": ""})")));
    EXPECT_FALSE(read_search_hit(json(R"({"rectangles": 5})")));

    // The literal needs the delimiter `j` because the signature itself contains `)"`, which would
    // end a plain raw string. The name is trimmed to "SUM", while the signature keeps its leading
    // blanks.
    auto sum =
        read_calc_function(json(R"j({"signature": "  SUM (Number 1; Number 2)", "description": "Adds"})j"));
    EXPECT_EQ(sum, (CalcFunction{"SUM", "  SUM (Number 1; Number 2)", "Adds"}));
    EXPECT_EQ(function_name("PI"), "PI");
    EXPECT_FALSE(read_calc_function(json(R"j({"signature": "SUM()"})j")));

    EXPECT_EQ(read_missing_font(json("\"Foo\"")), "Foo");
    EXPECT_FALSE(read_missing_font(json("1")));

    // An undo action has no refusal: a field of the wrong type becomes empty and the others are
    // kept.
    EXPECT_EQ(read_undo_action(json(R"({"comment": 5, "dateTime": "x"})")), (UndoAction{"", "x"}));
    EXPECT_EQ(read_undo_action(json("[]")), (UndoAction{}));
}

TEST(ListReading, AllOrNothing) {
    auto list = read_list<std::string>(json(R"(["a", "b"])"), read_missing_font);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
    // An empty array is a successful reading with no elements, which callers can tell from a
    // refusal.
    EXPECT_EQ(read_list<std::string>(json("[]"), read_missing_font), std::vector<std::string>{});
    EXPECT_FALSE(read_list<std::string>(json(R"(["a", 1, "b"])"), read_missing_font));
    // Iterating a JSON object visits its values, so without the array check this would read as a
    // list holding "b".
    EXPECT_FALSE(read_list<std::string>(json(R"({"a": "b"})"), read_missing_font));
    // A null value iterates as if empty, so only the array check keeps a missing member from
    // passing as an empty list.
    EXPECT_FALSE(read_list<std::string>(Json(), read_missing_font));
}

TEST(TabStops, Scan) {
    // The ruler's own layout: "tabs" holds one unnamed node per stop.
    std::string_view ruler =
        R"(: { "": { "position": "1134", "style": "1" }, "": { "position": 2268, "style": 4 },)"
        R"( "": { "position": -5, "style": 0 }, "": { "position": "9" } })";
    // Of the four nodes, the one with style 4 and the one without a style are left out. Quoted and
    // bare positions both count, and a negative position is kept.
    EXPECT_EQ(scan_tab_stops(ruler), (std::vector<std::int32_t>{1134, -5}));
    // Text that breaks off inside the first node yields no stops instead of a failure.
    EXPECT_TRUE(scan_tab_stops(R"(: { "": )").empty());
    EXPECT_TRUE(scan_tab_stops("").empty());

    // Any run of spaces, quotes and colons after the key is skipped, and then a number must start.
    // "1-2" is refused rather than cut to 1. With the key written twice, the scan stays at the
    // first one and meets a letter, so the 5 is not found.
    struct Case {
        std::string_view piece;
        std::optional<std::int32_t> want;
    } cases[] = {
        {R"("position": 12, "style": 1)", 12},
        {R"("position":"-12")", -12},
        {R"("position" : :"" 7)", 7},
        {R"("position": x)", std::nullopt},
        {R"("position": -)", std::nullopt},
        {R"("position": 1-2)", std::nullopt},
        {R"("position": 2147483648)", std::nullopt},
        {R"("style": 1)", std::nullopt},
        {R"("position": "position": 5)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(scan_int_after(c.piece, "\"position\""), c.want) << c.piece;
}

}  // namespace
