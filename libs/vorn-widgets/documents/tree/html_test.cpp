/*
 * Checks HTML reading from the bottom up: character references in text and in attribute values,
 * the name table behind them, single tags and where they end, and last whole paragraphs of inline
 * HTML. The earlier tests call functions such as decode_references and parse_tag directly, while
 * the style-tag cases go through testing::paragraph and compare the text, spans and links it
 * yields together. Cases sit in local tables whose input is printed on failure.
 */
#include "vorn-widgets/documents/tree/html.hpp"

#include <gtest/gtest.h>

#include "vorn-widgets/documents/documents_test_support.hpp"
#include "vorn-widgets/documents/tree/entities.hpp"

namespace vorn_widgets::documents::tree {
namespace {

// The false argument selects the rules for text, where a legacy name needs no semicolon even when
// letters follow: "&notit;" gives U+00AC and then "it;". Zero, surrogates and numbers above
// 0x10FFFF become U+FFFD, while "&#;" has no digits and stays as written. Numbers from 128 to 159
// follow windows-1252, so 150 is an en dash, but 0x81 has no mapping there and stays U+0081.
TEST(CharacterReferences, DecodeInTextByTheStandardsRules) {
    struct Case {
        const char* text;
        const char* out;
    };
    for (const Case& c : {
             Case{"&amp; &lt; &#65; &#x41; &#128; &copy &notit;", "& < A A \u20AC \u00A9 \u00ACit;"},
             Case{"&#0;", "\uFFFD"},
             Case{"&#xD800;", "\uFFFD"},
             Case{"&#99999999999;", "\uFFFD"},
             Case{"&#x110000;", "\uFFFD"},
             Case{"&#;", "&#;"},
             Case{"&#x;", "&#x;"},
             Case{"&#x81; &#x9F;", "\u0081 \u0178"},
             Case{"&#150;", "\u2013"},
             Case{"&#65", "A"},
             Case{"&copy=2", "\u00A9=2"},
             Case{"&notin; &NotNestedLessLess;", "\u2209 \u2AA1\u0338"},
             Case{"&nosuch; & &;", "&nosuch; & &;"},
             Case{"&AMP &ampx", "& &x"},
             Case{"&nbsp;&quot;", "\u00A0\""},
         })
        EXPECT_EQ(decode_references(c.text, false), c.out) << c.text;
}

// With true, a legacy name without its semicolon stays when "=" or a letter follows, which keeps a
// query string such as "?a=1&copy=2" whole. A space after the name still lets it decode.
TEST(CharacterReferences, InAttributesANameBeforeEqualsOrSemicolonStays) {
    struct Case {
        const char* text;
        const char* out;
    };
    for (const Case& c :
         {Case{"?a=1&copy=2", "?a=1&copy=2"}, Case{"&copy x", "\u00A9 x"}, Case{"&copyx", "&copyx"},
          Case{"&amp;", "&"}, Case{"&notit;", "&notit;"}, Case{"&nbsp;", "\u00A0"}})
        EXPECT_EQ(decode_references(c.text, true), c.out) << c.text;
}

TEST(CharacterReferences, TheTableIsSortedAndItsLegacyNamesAreLatin1) {
    const auto table = named_references();
    EXPECT_EQ(table.size(), 2125u);
    // The comparison is strict, so it rules out duplicate names as well as wrong order.
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].name, table[i].name);
    std::size_t legacy = 0;
    for (const NamedReference& r : table) legacy += r.legacy;
    EXPECT_EQ(legacy, 106u);
    // ASSERT_NE ends the test on null, before the next line dereferences the result.
    ASSERT_NE(find_named_reference("AElig"), nullptr);
    EXPECT_TRUE(find_named_reference("AElig")->legacy);
    EXPECT_FALSE(find_named_reference("hellip")->legacy);
    EXPECT_EQ(find_named_reference("aelig2"), nullptr);
}

TEST(Tags, AreReadWithLowerCaseNamesAndDecodedAttributes) {
    // One input covers many rules: spaces inside and around the tag, all three ways to write a
    // value, a ">" inside quotes, and a lone "/" that adds no attribute. An attribute without a
    // value, like checked, gets an empty string.
    const std::optional<Tag> a =
        parse_tag(" <A HREF='u?x=1&amp;y' title=\"a > b\" data-x=plain checked / > ");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->name, "a");
    EXPECT_FALSE(a->closing);
    const std::vector<std::pair<std::string, std::string>> attrs = {
        {"href", "u?x=1&y"}, {"title", "a > b"}, {"data-x", "plain"}, {"checked", ""}};
    EXPECT_EQ(a->attributes, attrs);
    ASSERT_TRUE(parse_tag("</EM>").has_value());
    EXPECT_TRUE(parse_tag("</EM>")->closing);
    for (const char* none : {"<!DOCTYPE html>", "<?xml x?>", "<1>", "</>", "<>", "<!-- c -->", "text", "<b"})
        EXPECT_FALSE(parse_tag(none).has_value()) << none;
}

// The result is the offset just past the ">", so for "<a href='x>y'>z" the quoted ">" at 10 is
// skipped and the one at 13 gives 14. A quote left open hides the later ">" and yields no end.
TEST(Tags, EndAtTheFirstGreaterThanOutsideAttributeQuotes) {
    EXPECT_EQ(find_tag_end("<a href='x>y'>z"), 14u);
    EXPECT_EQ(find_tag_end("<b title = \"1>2\">"), 17u);
    EXPECT_EQ(find_tag_end("<b don't>x"), 9u);  // a quote not after "=" opens nothing
    EXPECT_FALSE(find_tag_end("<b").has_value());
    EXPECT_FALSE(find_tag_end("<a href='x>").has_value());
}

TEST(InlineHtml, StyleTagsBecomeSpansAndLinks) {
    struct Case {
        const char* markdown;
        std::string text;
        std::vector<Span> spans;
        std::vector<LinkRange> links;
    };
    for (const Case& c : {
             // Closing "b" also ends the "i" opened inside it, and "i" is opened again at offset
             // 1. That is why Emphasis appears twice, as 0 to 1 and 1 to 2.
             Case{"<b><i>x</b>y</i>",
                  "xy",
                  {{0, 1, SpanKind::Strong}, {0, 1, SpanKind::Emphasis}, {1, 2, SpanKind::Emphasis}},
                  {}},
             Case{"<a href='u'>x</a>", "x", {{0, 1, SpanKind::Link}}, {{0, 1, "u"}}},
             Case{"<a>x</a>", "x", {}, {}},
             Case{"<a href=u>x<a href=v>y</a>",
                  "xy",
                  {{0, 1, SpanKind::Link}, {1, 2, SpanKind::Link}},
                  {{0, 1, "u"}, {1, 2, "v"}}},
             Case{"a<br>b</br>c", "a\nb\nc", {}, {}},
             Case{"<span>x</span>", "x", {}, {}},
             Case{"<kbd>x</kbd> <u>u</u> <mark>m</mark>",
                  "x u m",
                  {{0, 1, SpanKind::Code}, {2, 3, SpanKind::Underline}, {4, 5, SpanKind::Mark}},
                  {}},
             Case{"**a <em>b</em> c**", "a b c", {{2, 3, SpanKind::Emphasis}, {0, 5, SpanKind::Strong}}, {}},
             Case{"*x</em>y*", "xy", {{0, 1, SpanKind::Emphasis}}, {}},
             Case{"a <!-- note --> b", "a  b", {}, {}},
             Case{"<code>:smile:</code> :smile:", ":smile: \U0001F604", {{0, 7, SpanKind::Code}}, {}},
         }) {
        const RichText text = testing::paragraph(c.markdown);
        EXPECT_EQ(text.text, c.text) << c.markdown;
        EXPECT_EQ(text.spans, c.spans) << c.markdown;
        EXPECT_EQ(text.links, c.links) << c.markdown;
    }
}

// Both strings are needed because superscript 1, 2 and 3 lie in Latin-1, apart from the other
// digits at U+2070 and U+2074 to U+2079.
TEST(InlineHtml, SuperscriptDigitsCoverEveryDigit) {
    EXPECT_EQ(superscript_digits("120"), "\u00B9\u00B2\u2070");
    EXPECT_EQ(superscript_digits("3456789"), "\u00B3\u2074\u2075\u2076\u2077\u2078\u2079");
}

}  // namespace
}  // namespace vorn_widgets::documents::tree
