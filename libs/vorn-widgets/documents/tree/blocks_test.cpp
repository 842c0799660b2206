/*
 * Checks the tree builder from the outside: markdown strings go through the parse helper, or
 * paragraph where one paragraph's rich text is enough, and the resulting blocks are compared with
 * expected values. Typed access goes through as, which reports a wrong block kind without ending
 * the test. Expected positions are byte offsets, into the markdown for sources and into the built
 * text for spans and links, so a multi-byte character counts more than once.
 */
#include "vorn-widgets/documents/tree/blocks.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vorn-widgets/documents/documents_test_support.hpp"

namespace vorn_widgets::documents::tree {
namespace {

using testing::paragraph;
using testing::parse;

// On a wrong kind this records a failure and returns a shared empty T, so the test goes on without
// std::get throwing. The result refers into the block, which must therefore outlive its use.
template <class T>
const T& as(const Block& b) {
    EXPECT_TRUE(std::holds_alternative<T>(b));
    static const T none{};
    return std::holds_alternative<T>(b) ? std::get<T>(b) : none;
}

const RichText& text_of(const Block& b) { return as<Paragraph>(b).text; }

TEST(TreeBuilder, NothingToShowGivesNoBlocks) {
    // The last two inputs do have nodes: a definition is skipped during conversion, and a comment
    // leaves blank text, which is dropped.
    for (const char* text : {"", "\n\n\n", "   \n\t\n", "[a]: http://x\n", "<!-- c -->\n"})
        EXPECT_TRUE(parse(text).empty()) << text;
}

TEST(TreeBuilder, ListsKeepTheirStartAndTaskBoxes) {
    // The change from bullets to numbers ends the first list, hence two blocks.
    const Blocks blocks = parse("- [ ] a\n- [x] b\n- c\n\n7. seven\n8. eight\n");
    ASSERT_EQ(blocks.size(), 2u);
    const List& bullets = as<List>(blocks[0]);
    EXPECT_FALSE(bullets.ordered);
    EXPECT_EQ(bullets.start, 1u);
    ASSERT_EQ(bullets.items.size(), 3u);
    // `checked` has three states: false is an empty box, true a ticked one, and nullopt an item
    // without a box.
    EXPECT_EQ(bullets.items[0].checked, false);
    EXPECT_EQ(bullets.items[1].checked, true);
    EXPECT_EQ(bullets.items[2].checked, std::nullopt);
    EXPECT_EQ(text_of(bullets.items[0].blocks.at(0)).text, "a");
    const List& numbers = as<List>(blocks[1]);
    EXPECT_TRUE(numbers.ordered);
    EXPECT_EQ(numbers.start, 7u);
}

TEST(TreeBuilder, SpansAndLinksAreStoredInClosingOrder) {
    const RichText nested = paragraph("**a *b* c**");
    EXPECT_EQ(nested.text, "a b c");
    // The inner element closes first, so Emphasis comes before the Strong that surrounds it. The
    // comparison depends on this order.
    EXPECT_EQ(nested.spans, (std::vector<Span>{{2, 3, SpanKind::Emphasis}, {0, 5, SpanKind::Strong}}));
    const RichText link = paragraph("[x](u)");
    EXPECT_EQ(link.links, (std::vector<LinkRange>{{0, 1, "u"}}));
    EXPECT_EQ(link.spans, (std::vector<Span>{{0, 1, SpanKind::Link}}));
    const RichText strike = paragraph("~one~ ~~two~~");
    // One tilde strikes as well as two. The built text is "one two", so the second span starts at
    // 4.
    EXPECT_EQ(strike.spans, (std::vector<Span>{{0, 3, SpanKind::Strike}, {4, 7, SpanKind::Strike}}));
}

TEST(TreeBuilder, SourceMarksPointBackIntoTheText) {
    const std::string md = "a `code` b\\\nc [l](u) $x$";
    const RichText t = paragraph(md);
    EXPECT_EQ(t.text, "a code b\nc l x");
    // Each entry is source start, source end, text position and kind. "code" lies at 3 to 7
    // without its backticks and at 2 in the text; the backslash break takes source 10 to 12 but is
    // a single newline at 8; the link's "l" is marked at 15, past its bracket.
    EXPECT_EQ(t.sources, (std::vector<SourceMark>{{0, 2, 0, SourceKind::Text},
                                                  {3, 7, 2, SourceKind::Atomic},
                                                  {8, 10, 6, SourceKind::Text},
                                                  {10, 12, 8, SourceKind::Atomic},
                                                  {12, 14, 9, SourceKind::Text},
                                                  {15, 16, 11, SourceKind::Text},
                                                  {20, 21, 12, SourceKind::Text},
                                                  {22, 23, 13, SourceKind::Atomic}}));
    // A bare address is an autolink: its text is atomic and takes no emoji.
    const RichText bare = paragraph("see https://x.org/:smile:/x now");
    EXPECT_EQ(bare.text, "see https://x.org/:smile:/x now");
    ASSERT_EQ(bare.links.size(), 1u);
    EXPECT_EQ(bare.links[0].url, "https://x.org/:smile:/x");
    // Mark 0 is the "see " before the address, so mark 1 is the address itself.
    EXPECT_EQ(bare.sources.at(1).kind, SourceKind::Atomic);
}

TEST(TreeBuilder, CodeSpansInCellsAreMarkedAsCellCode) {
    const Blocks blocks = parse("| a | b |\n|:-|-:|\n| `c` | d |\n\n`c`\n");
    ASSERT_EQ(blocks.size(), 2u);
    const Table& table = as<Table>(blocks[0]);
    ASSERT_EQ(table.rows.size(), 1u);
    // The indexes are row, cell, then the first block of the cell. The same code span outside the
    // table, checked next, is Atomic.
    EXPECT_EQ(text_of(table.rows[0].at(0).at(0)).sources.at(0).kind, SourceKind::CellCode);
    EXPECT_EQ(text_of(blocks[1]).sources.at(0).kind, SourceKind::Atomic);
}

TEST(TreeBuilder, TablesKeepTheAlignmentOfEveryColumn) {
    const Blocks blocks = parse("| a | b | c | d |\n|:-|-:|:-:|-|\n| 1 | | $$x$$ | ![i](p.png) |\n");
    ASSERT_EQ(blocks.size(), 1u);
    const Table& table = as<Table>(blocks[0]);
    EXPECT_EQ(table.align, (std::vector<ColumnAlign>{ColumnAlign::Left, ColumnAlign::Right,
                                                     ColumnAlign::Center, ColumnAlign::None}));
    ASSERT_EQ(table.head.size(), 4u);
    ASSERT_EQ(table.rows.size(), 1u);
    const Row& row = table.rows[0];
    ASSERT_EQ(row.size(), 4u);
    // A blank cell keeps its place in the row but holds no blocks.
    EXPECT_TRUE(row[1].empty());
    // A cell follows the paragraph rules: lone "$$" math becomes a math block, and a lone image
    // leaves no empty paragraph beside it.
    EXPECT_EQ(as<Math>(row[2].at(0)).tex, "x");
    EXPECT_EQ(as<Image>(row[3].at(0)).url, "p.png");
}

TEST(TreeBuilder, DefinitionsFirstWins) {
    // "[A]" counts as the same identifier as "[a]", so its target is ignored. "[b][a]" shows "b"
    // but points to a, so the target of b is never used.
    const Blocks refs = parse("[a] [b][a] ![i][a]\n\n[a]: first\n[A]: second\n[b]: other");
    // The image splits the paragraph: the links are in the first part.
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(as<Image>(refs[1]).url, "first");
    EXPECT_EQ(text_of(refs[0]).links, (std::vector<LinkRange>{{0, 1, "first"}, {2, 3, "first"}}));
    const Blocks blocks = parse("x ![i][a]\n\n[a]: first.png\n[a]: second.png");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(as<Image>(blocks[1]).url, "first.png");
}

TEST(TreeBuilder, FootnotesAreNumberedByFirstReference) {
    // The definitions stand in the order a, b while the references begin with b, so numbering by
    // definition would fail here.
    const std::string md = "x[^b] y[^a] z[^b]\n\n[^a]: A\n[^b]: B\n[^never]: unreferenced\n";
    const Blocks blocks = parse(md);
    ASSERT_EQ(blocks.size(), 4u);
    const RichText& t = text_of(blocks[0]);
    EXPECT_EQ(t.text, "x\u00B9 y\u00B2 z\u00B9");
    EXPECT_EQ(t.spans, (std::vector<Span>{{1, 3, SpanKind::FootnoteRef},
                                          {5, 7, SpanKind::FootnoteRef},
                                          {9, 11, SpanKind::FootnoteRef}}));
    // Footnotes stay where they were written; only the labels follow the references, so the first
    // definition is labelled 2.
    EXPECT_EQ(as<Footnote>(blocks[1]).label, "2");
    EXPECT_EQ(as<Footnote>(blocks[2]).label, "1");
    EXPECT_EQ(as<Footnote>(blocks[3]).label, "never");
    EXPECT_EQ(text_of(as<Footnote>(blocks[3]).blocks.at(0)).text, "unreferenced");
}

TEST(TreeBuilder, AlertsAreTopLevelQuotesWithAMarkerLine) {
    struct Case {
        const char* md;
        std::optional<AlertKind> kind;
        std::vector<std::string> texts;  // the paragraphs of the alert or quote
    };
    for (const Case& c : {
             // The first four cases are alerts, with the marker line ended by a newline, by
             // trailing spaces or by a backslash. The rest stay quotes that keep their marker
             // text: no body, an unknown word, and a marker inside emphasis.
             Case{"> [!tip]\n> Use it.", AlertKind::Tip, {"Use it."}},
             Case{"> [!NOTE]  \n> a\n>\n> b", AlertKind::Note, {"a", "b"}},
             Case{"> [!Caution]\\\n> hard", AlertKind::Caution, {"hard"}},
             Case{"> [!TIP]", std::nullopt, {"[!TIP]"}},
             Case{"> [!HINT]\n> x", std::nullopt, {"[!HINT]\nx"}},
             Case{"> *[!TIP]*\n> x", std::nullopt, {"[!TIP]\nx"}},
         }) {
        const Blocks blocks = parse(c.md);
        ASSERT_EQ(blocks.size(), 1u) << c.md;
        // Points into `blocks`, which lives until the end of this round.
        const Blocks* body = nullptr;
        if (c.kind) {
            const Alert& alert = as<Alert>(blocks[0]);
            EXPECT_EQ(alert.kind, *c.kind) << c.md;
            body = &alert.blocks;
        } else {
            body = &as<Quote>(blocks[0]).blocks;
        }
        std::vector<std::string> texts;
        for (const Block& b : *body) texts.push_back(text_of(b).text);
        EXPECT_EQ(texts, c.texts) << c.md;
    }
    // Nested, a marker is only a quote's text.
    const Blocks nested = parse("- > [!tip]\n  > x");
    // Only a direct child of the root can become an alert, and this quote sits in a list item.
    EXPECT_TRUE(std::holds_alternative<Quote>(as<List>(nested.at(0)).items.at(0).blocks.at(0)));
}

TEST(TreeBuilder, ContentsListEveryHeadingOfTheDocument) {
    // Covers a marker in other letter case with spaces around it, headings inside a quote and a
    // list, and an underlined heading.
    const std::string md =
        "  [TOC]  \n\n# One\n\n> ## In a quote ![pic](p.png)\n\n- ### In a *list*\n\n> [toc]\n\nTwo\n===\n";
    const Blocks blocks = parse(md);
    ASSERT_GE(blocks.size(), 1u);
    const Contents& toc = as<Contents>(blocks[0]);
    ASSERT_EQ(toc.entries.size(), 4u);
    EXPECT_EQ(toc.entries[0], (ContentsEntry{"One", md.find("# One"), 1}));
    // The image adds its alt text to the title, and the position is that of the "##", not of the
    // quote sign.
    EXPECT_EQ(toc.entries[1], (ContentsEntry{"In a quote pic", md.find("## In"), 2}));
    EXPECT_EQ(toc.entries[2], (ContentsEntry{"In a list", md.find("### In"), 3}));
    // An underlined heading begins at its text, so its position is that of "Two".
    EXPECT_EQ(toc.entries[3], (ContentsEntry{"Two", md.find("Two"), 1}));
    // The nested marker stays a paragraph.
    const Quote& quote = as<Quote>(blocks[4]);
    EXPECT_EQ(text_of(quote.blocks.at(0)).text, "[toc]");
}

TEST(TreeBuilder, DisplayMathComesFromDoubleDollarsAndBrackets) {
    struct Case {
        const char* md;
        const char* tex;
    };
    // Spaces and newlines just inside the delimiters are not part of the formula.
    for (const Case& c : {Case{"$$x$$", "x"}, Case{"$$ a + b $$", "a + b"}, Case{"\\[x\\]", "x"},
                          Case{"\\[ y^2 \\]", "y^2"}, Case{"$$\nz\n$$", "z"}}) {
        const Blocks blocks = parse(c.md);
        ASSERT_EQ(blocks.size(), 1u) << c.md;
        EXPECT_EQ(as<Math>(blocks[0]).tex, c.tex) << c.md;
    }
    // With text before it, even "$$" math stays inline and becomes a span.
    const RichText inline_math = paragraph("a $$x$$");
    EXPECT_EQ(inline_math.text, "a x");
    EXPECT_EQ(inline_math.spans, (std::vector<Span>{{2, 3, SpanKind::Math}}));
    // Standing alone is not enough for a block; a single dollar keeps the math inline.
    const RichText single = paragraph("$x$");
    EXPECT_EQ(single.spans, (std::vector<Span>{{0, 1, SpanKind::Math}}));
}

TEST(TreeBuilder, ImagesSplitParagraphsAndFollowHeadings) {
    const std::string md = "a ![i](p.png) b";
    const Blocks split = parse(md);
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(text_of(split[0]).text, "a ");
    // The last value is the source position of the "!", here byte 2.
    EXPECT_EQ(as<Image>(split[1]), (Image{"i", "p.png", std::nullopt, 2}));
    EXPECT_EQ(text_of(split[2]).text, " b");

    const Blocks alone = parse("![i](p.png)");
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(as<Image>(alone[0]).alt, "i");

    // The link's only content is the image, so no paragraph remains and the target moves into the
    // image's `link`.
    const Blocks linked = parse("[![i](p.png)](q.html)");
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(as<Image>(linked[0]).link, "q.html");

    const Blocks heading = parse("# Title ![i](p.png)");
    ASSERT_EQ(heading.size(), 2u);
    // The space before the image stays in the heading's text. The image begins at byte 8: two for
    // "# " and six for "Title ".
    EXPECT_EQ(as<Heading>(heading[0]).text.text, "Title ");
    EXPECT_EQ(as<Heading>(heading[0]).depth, 1u);
    EXPECT_EQ(as<Image>(heading[1]).source_start, 8u);

    // An element open across the image goes on in the next part from its start.
    const Blocks bold = parse("**a ![i](p.png) b**");
    ASSERT_EQ(bold.size(), 3u);
    EXPECT_EQ(text_of(bold[0]).spans, (std::vector<Span>{{0, 2, SpanKind::Strong}}));
    EXPECT_EQ(text_of(bold[2]).spans, (std::vector<Span>{{0, 2, SpanKind::Strong}}));
}

TEST(TreeBuilder, CodeBlocksKnowWhereTheirCodeBegins) {
    const std::string md = "```rs ignore\nfn x() {}\n```\n\n    indented\n";
    const Blocks blocks = parse(md);
    ASSERT_EQ(blocks.size(), 2u);
    const Code& fenced = as<Code>(blocks[0]);
    // Only the first word after the fence is the language; "ignore" is not part of it.
    EXPECT_EQ(fenced.lang, "rs");
    EXPECT_EQ(fenced.value, "fn x() {}");
    EXPECT_EQ(fenced.content_start, md.find("fn"));
    const Code& indented = as<Code>(blocks[1]);
    EXPECT_EQ(indented.lang, std::nullopt);
    // For indented code the position is that of the indentation, not of the first letter.
    EXPECT_EQ(indented.content_start, md.find("    indented"));
    // An empty fenced block still has a position: 4, just past the three tildes and the newline.
    EXPECT_EQ(as<Code>(parse("~~~\n~~~").at(0)).content_start, 4u);
}

TEST(TreeBuilder, TextRulesApplyToLineEndingsAndShortcodes) {
    // The CRLF and the two-space hard break each give one "\n". The shortcode in backticks is code
    // and stays as written.
    const RichText t = paragraph("a\r\nb  \nc :rocket: `:rocket:`");
    EXPECT_EQ(t.text, "a\nb\nc \U0001F680 :rocket:");
}

TEST(TreeBuilder, TheSameTextAlwaysGivesTheSameTree) {
    // One alert, footnote and table each, so equality is compared through nested blocks and not
    // just flat paragraphs.
    const std::string md = "# T\n\n> [!note]\n> n[^1]\n\n[^1]: f\n\n| a |\n|-|\n| *b* |\n";
    EXPECT_EQ(parse(md), parse(md));
}

}  // namespace
}  // namespace vorn_widgets::documents::tree
