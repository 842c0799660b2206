// The worker's own delimited-text reader and the flat sheet it writes.
#include "vorn-lok/worker/delimited.hpp"

#include <gtest/gtest.h>

namespace {

namespace w = vorn_lok::worker;
using Rows = w::Rows;

// Every case splits one whole text and compares all its rows. A doubled mismatch is easy to place,
// since the case name is printed and the later cases still run.
TEST(DelimitedSplit, QuotedFieldsSeparatorsAndLineBreaks) {
    struct Case {
        const char* name;
        std::string text;
        char32_t separator;
        // Zero turns quoting off: "a,b" with its marks then splits at the comma, and both marks
        // stay in the fields as text.
        char32_t quote;
        Rows rows;
    };
    // A quote counts only at the start of a field: ab"c is kept as it is, while "ab"c closes after
    // ab and goes on as plain text to abc. Of the three quotes after x,y in the case outside
    // ASCII, the first two stand for one and the third closes the field. A character that is both
    // separator and quote acts as the separator.
    const Case cases[] = {
        {"plain", "a,b\nc,d\n", ',', '"', {{"a", "b"}, {"c", "d"}}},
        {"no final break", "a,b\nc,d", ',', '"', {{"a", "b"}, {"c", "d"}}},
        {"crlf and lone cr", "a\r\nb\rc", ',', '"', {{"a"}, {"b"}, {"c"}}},
        {"empty fields", ",a,,\n", ',', '"', {{"", "a", "", ""}}},
        {"empty line", "a\n\nb\n", ',', '"', {{"a"}, {""}, {"b"}}},
        {"nothing", "", ',', '"', {}},
        {"quoted separator", "\"a,b\",c\n", ',', '"', {{"a,b", "c"}}},
        {"doubled quote", "\"say \"\"hi\"\"\",x\n", ',', '"', {{"say \"hi\"", "x"}}},
        {"empty quoted", "\"\",\"\"\n", ',', '"', {{"", ""}}},
        {"line break inside quotes", "\"one\r\ntwo\",3\nz\n", ',', '"', {{"one\r\ntwo", "3"}, {"z"}}},
        {"quote inside a plain field is text", "ab\"c,d\n", ',', '"', {{"ab\"c", "d"}}},
        {"text after the closing quote", "\"ab\"c,d\n", ',', '"', {{"abc", "d"}}},
        {"unclosed quote runs to the end", "\"ab,c\nd", ',', '"', {{"ab,c\nd"}}},
        {"no quote character", "\"a,b\"\n", ',', 0, {{"\"a", "b\""}}},
        {"tab separator", "a b\tc\n", '\t', '"', {{"a b", "c"}}},
        {"semicolon keeps commas", "1,5;2\n", ';', '"', {{"1,5", "2"}}},
        {"separator outside ASCII", "a\u00a7b\u00a7\u00e9\n", U'\u00a7', '"', {{"a", "b", "\u00e9"}}},
        {"quote outside ASCII", "\u00abx,y\u00ab\u00ab\u00ab,z", ',', U'\u00ab', {{"x,y\u00ab", "z"}}},
        {"separator equal to the quote splits", "a'b'\n", '\'', '\'', {{"a", "b", ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(w::split_delimited(c.text, c.separator, c.quote), c.rows) << c.name;
}

TEST(DelimitedDecode, EncodingsAndRefusals) {
    struct Case {
        std::string bytes;
        std::uint64_t encoding;
        std::string text;
    };
    // Texts with zero bytes are built with an explicit length, because a string made from a bare
    // literal ends at the first zero: FF FE 61 00 2C 00 would shrink from six bytes to three. The
    // last case for encoding 1 has no byte-order mark and is read low byte first.
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "a,\xC3\xA9",
         0, "a,\xC3\xA9"},
        {"a,b", 0, "a,b"},
        {"caf\xE9 \xA4", 8, "caf\xC3\xA9 \xC2\xA4"},
        {"\x80 \xE9", 6, "\xE2\x82\xAC \xC3\xA9"},
        {"\xCF\xF0", 7, "\xD0\x9F\xD1\x80"},
        {std::string("\xFF\xFE"
                     "a\0,\0",
                     6),
         1, "a,"},
        {std::string("\xFE\xFF\0a\0,", 6), 1, "a,"},
        {std::string("a\0\xE9\0", 4), 1, "a\xC3\xA9"},
        {"\x82\xA0", 4, "\xE3\x81\x82"},
    };
    for (const Case& c : cases) {
        auto text = w::decode_delimited(c.bytes, c.encoding);
        // This must stop the test on failure, as the next line dereferences the result.
        ASSERT_TRUE(text) << c.encoding << ": " << text.error().message;
        EXPECT_EQ(*text, c.text) << c.encoding;
    }
    // E9 announces a three-byte UTF-8 sequence and nothing follows it. The next check cuts off 82
    // A0, accepted above, after its first byte.
    EXPECT_EQ(w::decode_delimited("caf\xE9", 0).error().message, "the text is no valid UTF-8");
    EXPECT_EQ(w::decode_delimited("\x82", 4).error().message, "the text is no valid Shift JIS");
    // 9 is the first index past the valid range, so the refusal has nothing to do with the text.
    EXPECT_EQ(w::decode_delimited("a", 9).error().message, "a bad encoding");
}

TEST(DelimitedNumbers, OnlyPlainDecimalsAreNumbers) {
    // The sign, the digits before the point and those after it may each be missing, as long as one
    // digit remains.
    for (const char* yes : {"0", "-3", "+4", "2.5", ".5", "1.", "1e3", "-1.5E-2"})
        EXPECT_TRUE(w::is_plain_number(yes)) << yes;
    // strtod would accept " 1", "0x10", "inf" and "NaN", so the check has to be stricter than a
    // plain call to it. "1e999" has the right form but is beyond the range of a double.
    for (const char* no : {"", "-", ".", "1e", "1,5", " 1", "1 ", "0x10", "inf", "NaN", "1e999", "1.2.3",
                           "12%", "$5", "1/2/2024", "--1"})
        EXPECT_FALSE(w::is_plain_number(no)) << no;
}

TEST(DelimitedSheet, CellsAreTypedEscapedAndSkipped) {
    const std::uint64_t standard = 0, text = 1, skipped = 5;
    // Three kinds for four columns: "gone" is skipped, and the fourth column falls back to
    // standard, which makes 2.5 a number and "tail" a text.
    std::vector<std::uint64_t> kinds = {standard, text, skipped};
    Rows rows = {{"7", "007", "gone", "2.5"}, {"<b>&\"x\"</b>", "", "gone", "tail"}};
    std::string sheet = w::flat_sheet(rows, kinds, "a\"<b>");
    // The name lands in an XML attribute, so its quote must be escaped too; in the cell text
    // below, quotes stay as they are.
    EXPECT_NE(sheet.find(R"(table:name="a&quot;&lt;b&gt;")"), std::string::npos);
    // 007 would pass as a number, and its column's text kind keeps the zeros. The 2.5 cell follows
    // it directly, so a skipped column leaves no empty cell behind.
    EXPECT_NE(
        sheet.find(
            R"(<table:table-row><table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell>)"
            R"(<table:table-cell office:value-type="string"><text:p>007</text:p></table:table-cell>)"
            R"(<table:table-cell office:value-type="float" office:value="2.5"><text:p>2.5</text:p></table:table-cell></table:table-row>)"),
        std::string::npos)
        << sheet;
    // The empty field still takes its place as a bare cell; without it "tail" would move one
    // column to the left.
    EXPECT_NE(
        sheet.find(
            R"(<table:table-cell office:value-type="string"><text:p>&lt;b&gt;&amp;"x"&lt;/b&gt;</text:p></table:table-cell><table:table-cell/>)"),
        std::string::npos)
        << sheet;
    EXPECT_EQ(sheet.find("gone"), std::string::npos);
    EXPECT_EQ(sheet.find("<b>"), std::string::npos);
}

TEST(DelimitedSheet, SpacesLineBreaksAndControlsSurviveAsText) {
    struct Case {
        std::string field;
        std::string cell;
    };
    // ODF collapses runs of white space and drops them at a paragraph's start, so the four spaces
    // of " a  b " each become an element, while a single space between words stays. CRLF makes one
    // paragraph break, not two. Characters that XML 1.0 forbids, here 01, 00 and U+FFFE, each turn
    // into U+FFFD.
    const Case cases[] = {
        {"a b", "<text:p>a b</text:p>"},
        {" a  b ", "<text:p><text:s/>a<text:s/><text:s/>b<text:s/></text:p>"},
        {"a\tb", "<text:p>a<text:tab/>b</text:p>"},
        {"one\r\ntwo\nthree", "<text:p>one</text:p><text:p>two</text:p><text:p>three</text:p>"},
        {std::string("x\x01y\0", 4) + "\xEF\xBF\xBE",
         "<text:p>x\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD</text:p>"},
        {"]]><!--", "<text:p>]]&gt;&lt;!--</text:p>"},
    };
    for (const Case& c : cases) {
        std::string sheet = w::flat_sheet({{c.field}}, {}, "s");
        EXPECT_NE(
            sheet.find(R"(<table:table-cell office:value-type="string">)" + c.cell + "</table:table-cell>"),
            std::string::npos)
            << sheet;
    }
    // An empty text still makes a table with a row.
    EXPECT_NE(w::flat_sheet({}, {}, "s").find("<table:table-row><table:table-cell/></table:table-row>"),
              std::string::npos);
}

TEST(DelimitedUrls, LocalPathsAndTheTypesThatOpenTheImport) {
    EXPECT_EQ(*w::path_of_file_url("file:///tmp/a%20b%25.csv"), "/tmp/a b%.csv");
    // Refused in turn: another scheme, a host, an escape cut short, one that is not hexadecimal,
    // and a zero byte, which would end the path early in system calls.
    for (const char* bad :
         {"http://x/a.csv", "file://host/a.csv", "file:///a%2", "file:///a%zz", "file:///a%00b"})
        EXPECT_EQ(w::path_of_file_url(bad).error().message, "no local file URL") << bad;
    // Case does not matter, and escapes are decoded before the ending is looked at: a%2Ecsv counts
    // as a.csv.
    for (const char* yes :
         {"file:///d/a.csv", "file:///d/A.CSV", "file:///d/a.tsv", "file:///d/a.tab", "file:///d/a%2Ecsv"})
        EXPECT_TRUE(w::is_delimited_url(yes)) << yes;
    // Only the ending of the last path part counts: a file named csv has none, and the folder
    // d.csv does not make a.odt a delimited text.
    for (const char* no : {"file:///d/a.fods", "file:///d/a.txt", "file:///d/csv", "file:///d.csv/a.odt"})
        EXPECT_FALSE(w::is_delimited_url(no)) << no;
}

}  // namespace
