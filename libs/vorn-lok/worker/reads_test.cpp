// The worker's own counts and its reading of flat ODF copies, without the engine (the engine test holds
// the same rules against the engine's own counts).
#include <gtest/gtest.h>

#include "vorn-lok/worker/counts.hpp"
#include "vorn-lok/worker/flat_text.hpp"

namespace {

using namespace vorn_lok::worker;

TEST(OwnCounts, WordsAndCharactersFollowTheEnginesRules) {
    struct Case {
        std::string_view text;
        TextCounts counts;
    };
    const Case cases[] = {
        {"", {0, 0}},
        {"a \u2013 b\u2014c", {3, 7}},             // the dashes separate, and count as characters
        {"e-mail ... !!", {3, 13}},                // punctuation alone is a word
        {"\u6211\u4eec\u3002Hi", {4, 5}},          // each CJK character and mark is a word
        {"\uc548\ub155 x", {3, 4}},                // so is each Hangul syllable
        {"\U0001F44D\U0001F3FD e\u0301", {2, 3}},  // a tone-modified emoji and an accented e are one each
        {"x\ny\tz", {3, 5}},                       // a line break and a tab separate and count
    };
    for (const Case& c : cases) EXPECT_EQ(count_paragraph(c.text), c.counts) << c.text;
    // A selection's lines are paragraphs: their ends count nothing, their leading spaces neither.
    EXPECT_EQ(count_paragraphs("  Intro\none two\n"), (TextCounts{3, 12}));
}

TEST(FlatText, ParagraphsHeadingsAndBookmarksInDocumentOrder) {
    auto text = read_flat_text(
        R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>)"
        R"(<text:h text:outline-level="2">  Two   words<text:bookmark text:name="b1"/></text:h>)"
        R"(<text:p>a<text:s text:c="2"/>b<text:tab/>c<text:line-break/>d<text:note><text:note-citation>12)"
        R"(</text:note-citation><text:note-body><text:p>foot</text:p></text:note-body></text:note></text:p>)"
        R"(<text:p><office:annotation><text:p>hidden<text:bookmark text:name="no"/></text:p></office:annotation>)"
        R"(<text:bookmark-start text:name="b2"/>e</text:p></office:text></office:body></office:document>)");
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(text->paragraphs, (std::vector<std::string>{"Two words", "foot", "a  b\tc\nd", "e"}));
    EXPECT_EQ(text->headings, (std::vector<FlatHeading>{{"Two words", 2}}));
    EXPECT_EQ(text->bookmarks, (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(text->citation_characters, 2u);
}

TEST(FlatText, ACopyThatIsNoXmlFailsClearly) {
    auto text = read_flat_text("<office:document><text:p>open");
    ASSERT_FALSE(text);
    EXPECT_TRUE(text.error().message.starts_with("a bad snapshot: ")) << text.error().message;
}

}  // namespace
