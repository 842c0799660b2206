/*
 * Checks the HTML block reader at two levels: whole blocks read into text, spans and source
 * ranges, and the line pairing called directly. Most inputs go in as their own source through
 * block(); the source tests pass a separate source and offset to imitate a block whose prefixes
 * were taken off. The last test goes through the markdown parser instead.
 */
#include "vorn-widgets/documents/tree/html_block.hpp"

#include <gtest/gtest.h>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/documents/documents_test_support.hpp"

namespace vorn_widgets::documents::tree {
namespace {

// With value and source equal and offset 0, each line pairs with itself and no text loses its
// source.
RichText block(std::string_view html) { return read_html_block(html, html, 0); }

TEST(HtmlBlock, TagsBreakLinesAndWhitespaceCollapses) {
    struct Case {
        const char* html;
        std::string text;
        std::vector<Span> spans;
    };
    // Span offsets count bytes: the emoji takes 4 and the space 1, so the code span runs from 5 to
    // 11. In the case with "b" and "i" crossed, "</b>" arrives while "i" is still open, and the
    // emphasis is split in two at offset 1.
    for (const Case& c : {
             Case{"<p>a</p><p>b</p>", "a\nb", {}},
             Case{"<div>\n  <b>x</b>   y\n</div>", "x y", {{0, 1, SpanKind::Strong}}},
             Case{"<ul><li>a<li>b</ul>", "a\nb", {}},
             Case{"<dl><dt>t<dd>d</dl>", "t\nd", {}},
             Case{"<p>one<div>two</div>", "one\ntwo", {}},
             Case{"<!-- note -->", "", {}},
             Case{"a<!-- never closed", "a", {}},
             Case{"a <b never closed", "a", {}},
             Case{"<script>alert(1)</script>", "<script>alert(1)</script>", {}},
             Case{"<p>3 < 4 &amp; 5</p>", "3 < 4 & 5", {}},
             Case{"<p>a<br>\n b</p>", "a\nb", {}},
             Case{"<p>a</p><hr><p>b</p>", "a\nb", {}},
             Case{"<p><b><i>x</b>y</i></p>",
                  "xy",
                  {{0, 1, SpanKind::Strong}, {0, 1, SpanKind::Emphasis}, {1, 2, SpanKind::Emphasis}}},
             Case{"<div>Meet at 12:30:45 < :smile:</div>", "Meet at 12:30:45 < :smile:", {}},
             Case{"<div>:tada: <code>:tada:</code></div>", "\U0001F389 :tada:", {{5, 11, SpanKind::Code}}},
         }) {
        const RichText text = block(c.html);
        EXPECT_EQ(text.text, c.text) << c.html;
        EXPECT_EQ(text.spans, c.spans) << c.html;
    }
}

TEST(HtmlBlock, TextRunsKeepTheirPlaceInTheSourceAcrossQuotePrefixes) {
    // The parser hands over the block without the "> " of each line; the first run begins with the line
    // ending after "<div>".
    const std::string source = "> <div>\n> h\u00E9llo <b>w</b>\n> </div>\n";
    // Offset 2 is just past the first "> ", where the block's value begins.
    const RichText text = read_html_block("<div>\nh\u00E9llo <b>w</b>\n</div>", source, 2);
    EXPECT_EQ(text.text, "h\u00E9llo w");
    // Stops the test before the indexing below if a run is missing. The line ending before
    // "</div>" is blank and adds no entry.
    ASSERT_GE(text.sources.size(), 2u);
    EXPECT_EQ(text.sources[0].kind, SourceKind::HtmlText);
    // The run spans value offsets 5 to 13. These map to 2 + 5 = 7 on the first line and 8 + 2 + 7
    // = 17 on the second, so the range takes in the second line's "> ".
    EXPECT_EQ(source.substr(text.sources[0].source_start,
                            text.sources[0].source_end - text.sources[0].source_start),
              "\n> h\u00E9llo ");
    EXPECT_EQ(source.substr(text.sources[1].source_start,
                            text.sources[1].source_end - text.sources[1].source_start),
              "w");
}

TEST(HtmlBlock, TextWithoutASourceLineIsKeptAndLogged) {
    vorn_platform::logging::capture_log::capture("trace");
    // Records from earlier tests could otherwise satisfy the search below.
    vorn_platform::logging::capture_log::clear();
    // A start inside a character of the source gives no lines to pair.
    const RichText text = read_html_block("<p>x</p>", "\u00E9<p>x</p>", 1);
    EXPECT_EQ(text.text, "x");
    EXPECT_TRUE(text.sources.empty());
    bool logged = false;
    for (const auto& r : vorn_platform::logging::capture_log::records())
        logged = logged || (r.message == "markdown: an HTML block's text lost its source" &&
                            r.target == "vorn_widgets::documents::tree::html_block");
    EXPECT_TRUE(logged);
}

TEST(HtmlBlock, SegmentsPairValueLinesWithTheirSourceLines) {
    // The first line is "\r\n" terminated in the source but "\n" terminated in the value; pairing
    // by line keeps the one-byte difference out of the offsets.
    const std::string source = "  - <i>a</i>\r\n    b";
    const std::vector<LineSegment> segs = line_segments("<i>a</i>\nb", source.substr(4), 4);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].source_start, 4u);
    EXPECT_EQ(segs[0].prefix, 0u);
    // The first line fills 4 to 12 and its ending two more bytes, so the next line starts at 14.
    EXPECT_EQ(segs[1].source_start, 14u);
    EXPECT_EQ(segs[1].prefix, 4u);
    // Value offset 9 is the second line's start: 14 + 4 + 0 = 18.
    EXPECT_EQ(map_to_source(segs, 9), 18u);  // "b"
    EXPECT_FALSE(map_to_source(segs, 99).has_value());
}

TEST(HtmlBlock, ABlockInMarkdownBecomesAParagraphWhenItShowsText) {
    const Blocks blocks =
        testing::parse("<div>\n<b>bold</b> &amp; more\n</div>\n\n<!-- only a comment -->\n");
    // The comment-only block shows no text and yields no paragraph, which leaves one block.
    ASSERT_EQ(blocks.size(), 1u);
    const auto& p = std::get<Paragraph>(blocks[0]);
    EXPECT_EQ(p.text.text, "bold & more");
    EXPECT_EQ(p.text.spans, (std::vector<Span>{{0, 4, SpanKind::Strong}}));
}

}  // namespace
}  // namespace vorn_widgets::documents::tree
