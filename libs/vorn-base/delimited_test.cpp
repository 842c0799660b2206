// The strict reading of delimited text; the lenient cases are the spreadsheet import's tests.
#include "vorn-base/delimited.hpp"

#include <gtest/gtest.h>

namespace {

using vorn::delimited::Rows;

vorn::Result<Rows> strict(std::string_view text) { return vorn::delimited::split(text, {.strict = true}); }

TEST(StrictDelimited, ReadsTheQuotingOfRfc4180) {
    struct Case {
        const char* name;
        std::string_view text;
        Rows rows;
    };
    // Rows are compared whole, so an extra empty row after a final line break would fail the case.
    // In the doubled-quote case the text ends in three quotes: the first two make one literal
    // quote and the third closes the field.
    const Case cases[] = {
        {"crlf rows", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"quoted comma", "\"Smith, Ann\",x\n", {{"Smith, Ann", "x"}}},
        {"doubled quote", "\"say \"\"hi\"\"\"\n", {{"say \"hi\""}}},
        {"line breaks inside quotes are kept", "\"one\r\ntwo\nthree\",4\n", {{"one\r\ntwo\nthree", "4"}}},
        {"quoted field at the end of the text", "a,\"b\"", {{"a", "b"}}},
        {"empty quoted fields", "\"\",\"\"\r\n", {{"", ""}}},
        {"spaces around fields are kept", " a , b \n", {{" a ", " b "}}},
        {"a quote inside a plain field is text", "5\" screen,x\n", {{"5\" screen", "x"}}},
    };
    for (const Case& c : cases) {
        auto rows = strict(c.text);
        // Stops the test here on a failure, before the missing rows are read below.
        ASSERT_TRUE(rows.has_value()) << c.name << ": " << rows.error().message;
        EXPECT_EQ(*rows, c.rows) << c.name;
    }
}

TEST(StrictDelimited, RefusesBrokenQuotingNamingTheLine) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    const Case cases[] = {
        {"a,b\n\"open,c\nd\n", "line 2: a quoted field is never closed"},
        {"a\n\"one\ntwo\"x,y\n", "line 3: text follows a closing quote"},
        {"\"ab\" ,c\n", "line 1: text follows a closing quote"},
    };
    for (const Case& c : cases) {
        auto rows = strict(c.text);
        ASSERT_FALSE(rows.has_value()) << c.text;
        EXPECT_EQ(rows.error().kind, vorn::ErrorKind::InvalidData);
        EXPECT_EQ(rows.error().message, c.message);
    }
}

}  // namespace
