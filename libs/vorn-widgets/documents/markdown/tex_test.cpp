#include "vorn-widgets/documents/markdown/tex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/documents/documents_test_support.hpp"

namespace vorn_widgets::documents::markdown {
namespace {

// The inline children of a one-paragraph text, as "kind:value@slice" strings.
std::vector<std::string> inlines(const std::string& text) {
    const SyntaxNode root = testing::syntax(text);
    std::vector<std::string> out;
    if (root.children.empty()) return out;
    for (const SyntaxNode& n : root.children.front().children) {
        // Both positions must be set on each node. They count bytes of the author's text, so the
        // slice shows the delimiters as typed while the value shows only the content.
        const std::string slice = text.substr(*n.start, *n.end - *n.start);
        out.push_back(n.type + ":" + n.value + "@" + slice);
    }
    return out;
}

TEST(TexSpans, AreReadAsInlineFormulasOverTheAuthorsDelimiters) {
    struct Case {
        std::string text;
        std::vector<std::string> nodes;
    };
    // A span that is not taken as a formula falls back to ordinary escapes: for "\( \)" the value
    // is "( )" without backslashes, while the slice still has them. Lone dollars beside a formula
    // must stay text and not pair with the rewritten delimiters.
    for (const Case& c : {
             Case{"a \\(x^2\\) b", {"text:a @a ", "inlineMath:x^2@\\(x^2\\)", "text: b@ b"}},
             Case{"\\[x\\]", {"inlineMath:x@\\[x\\]"}},
             Case{"costs $5 and \\(y\\)", {"text:costs $5 and @costs $5 and ", "inlineMath:y@\\(y\\)"}},
             Case{"$x$ and \\(y\\)", {"inlineMath:x@$x$", "text: and @ and ", "inlineMath:y@\\(y\\)"}},
             Case{"\\(a\\)\\(b\\)", {"inlineMath:a@\\(a\\)", "inlineMath:b@\\(b\\)"}},
             Case{"\\( \\)", {"text:( )@\\( \\)"}},
             // A formula inside closes the span, as a code span does.
             Case{"\\( a $b$ \\)", {"text:( a @\\( a ", "inlineMath:b@$b$", "text: )@ \\)"}},
             Case{"\\(  x  \\) y", {"inlineMath:  x  @\\(  x  \\)", "text: y@ y"}},
             Case{"$\\(x\\)", {"text:$@$", "inlineMath:x@\\(x\\)"}},
             Case{"\\(x\\)$", {"inlineMath:x@\\(x\\)", "text:$@$"}},
             Case{"`\\(x\\)`", {"inlineCode:\\(x\\)@`\\(x\\)`"}},
             Case{"<kbd>\\(x\\)</kbd>", {"html:<kbd>@<kbd>", "text:(x)@\\(x\\)", "html:</kbd>@</kbd>"}},
             Case{"\\(a `b` c\\)", {"text:(a @\\(a ", "inlineCode:b@`b`", "text: c)@ c\\)"}},
         }) {
        EXPECT_EQ(inlines(c.text), c.nodes) << c.text;
    }
}

TEST(TexSpans, ALinkDestinationIsNotSearchedButItsTextIs) {
    const std::string text = "[\\(x\\)](u\\(v\\))";
    const SyntaxNode root = testing::syntax(text);
    ASSERT_EQ(root.children.size(), 1u);
    ASSERT_EQ(root.children[0].children.size(), 1u);
    const SyntaxNode& link = root.children[0].children[0];
    EXPECT_EQ(link.type, "link");
    // In the destination the backslashes are plain escapes, so they vanish and no formula is made.
    EXPECT_EQ(link.url, "u(v)");
    ASSERT_EQ(link.children.size(), 1u);
    EXPECT_EQ(link.children[0].type, "inlineMath");
    EXPECT_EQ(link.children[0].value, "x");
}

TEST(TexSpans, ProtectionKeepsTheLengthAndNamesTheSpans) {
    testing::ensure_app();
    auto parse = [](std::string_view t) { return *parse_plain(t); };
    const TexProtection loose = protect_tex("a $5 and \\(x\\)", parse);
    EXPECT_EQ(loose.placeholder, '\x01');
    // Ends are exclusive: "\(" takes bytes 9 and 10, "x" is byte 11 and "\)" takes 12 and 13.
    EXPECT_EQ(loose.spans, (std::vector<TexSpan>{{9, 11, 12, 14}}));
    // The literal is split because a hex escape takes all hex digits that follow: "\x015" would be
    // one character.
    EXPECT_EQ(loose.text, std::string("a \x01") + "5 and $ x $");
    EXPECT_TRUE(loose.pads.empty());

    // Back to back: the first closer puts its filler after the dollar so the second opener can follow.
    const TexProtection pair = protect_tex("\\(a\\)\\(b\\)", parse);
    EXPECT_EQ(pair.spans, (std::vector<TexSpan>{{0, 2, 3, 5}, {5, 7, 8, 10}}));
    EXPECT_EQ(pair.text, "$ a$ $ b $");
    // Byte 4 is the one filler outside both formulas; the others lie between the dollars and are
    // not listed.
    EXPECT_EQ(pair.pads, (std::vector<std::size_t>{4}));

    // Without a TeX opener the dollars stay as they are and the text comes back unchanged.
    const TexProtection plain = protect_tex("no tex $here$", parse);
    EXPECT_TRUE(plain.spans.empty());
    EXPECT_EQ(plain.placeholder, 0);
    EXPECT_EQ(plain.text, "no tex $here$");
}

TEST(TexSpans, ReadAsTextWhenEveryStandInByteIsUsed) {
    vorn_platform::logging::capture_log::capture("trace");
    vorn_platform::logging::capture_log::clear();
    // The text holds all eight candidate bytes, so none is left to hide a dollar behind.
    const std::string text = std::string("\x01\x02\x03\x04\x05\x06\x07\x08 ") + "\\(x\\)";
    const SyntaxNode root = testing::syntax(text);
    ASSERT_EQ(root.children.size(), 1u);
    for (const SyntaxNode& n : root.children[0].children) EXPECT_NE(n.type, "inlineMath");
    std::size_t warnings = 0;
    // Other code may log as well, so only records with this message and target count.
    for (const auto& r : vorn_platform::logging::capture_log::records())
        warnings += r.message == "markdown: \\( reads as text; every stand-in byte is used" &&
                    r.target == "vorn_widgets::documents::markdown::tex";
    EXPECT_EQ(warnings, 1u);
}

}  // namespace
}  // namespace vorn_widgets::documents::markdown
