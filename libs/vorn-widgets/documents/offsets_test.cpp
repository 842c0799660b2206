/*
 * Checks that positions are exact UTF-8 byte offsets when characters take one, three or four
 * bytes. The first test asks the offset table directly; the others parse markdown and cut the text
 * at each node's start and end, so an offset that is wrong by one byte gives a wrong slice.
 */
#include "vorn-widgets/documents/offsets.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vorn-widgets/documents/documents_test_support.hpp"

namespace vorn_widgets::documents {
namespace {

TEST(Utf16Offsets, MapsEveryUnitOfChineseAndEmojiTextToItsByte) {
    // "a中😀b": a (1 byte, 1 unit), 中 (3 bytes, 1 unit), 😀 (4 bytes, 2 units), b.
    const Utf16Offsets offsets("a\u4E2D\U0001F600b");
    EXPECT_EQ(offsets.utf16_length(), 5u);
    // Unit 3 is the second half of the emoji and maps to its end, byte 8, where "b" at unit 4 also
    // starts. Unit 5 is the end of the text.
    const std::size_t expected[] = {0, 1, 4, 8, 8, 9};
    for (std::size_t units = 0; units < std::size(expected); ++units)
        EXPECT_EQ(offsets.to_utf8(units), expected[units]) << units;
    EXPECT_EQ(offsets.to_utf8(99), 9u);
}

std::string_view slice(std::string_view text, const markdown::SyntaxNode& node) {
    return text.substr(*node.start, *node.end - *node.start);
}

TEST(MarkdownPositions, AreExactByteOffsetsOnChineseAndEmojiText) {
    const std::string text =
        "\u4E2D\u6587 **\u7C97\u4F53** \U0001F600 *\u659C* `\u4EE3\u7801`\n\n# \u6807\u9898 \U0001F680";
    const markdown::SyntaxNode root = testing::syntax(text);
    ASSERT_EQ(root.children.size(), 2u);
    const auto& para = root.children[0].children;
    // The child at index 4 is the blank between the emphasis and the code.
    ASSERT_EQ(para.size(), 6u);
    EXPECT_EQ(slice(text, para[0]), "\u4E2D\u6587 ");
    EXPECT_EQ(slice(text, para[1]), "**\u7C97\u4F53**");
    EXPECT_EQ(slice(text, para[2]), " \U0001F600 ");
    EXPECT_EQ(slice(text, para[3]), "*\u659C*");
    EXPECT_EQ(slice(text, para[5]), "`\u4EE3\u7801`");
    EXPECT_EQ(slice(text, root.children[1]), "# \u6807\u9898 \U0001F680");
    EXPECT_EQ(*root.children[1].end, text.size());
}

TEST(MarkdownPositions, CountTheByteOrderMarkThatTheParserDrops) {
    const std::string text = "\xEF\xBB\xBF\U0001F600 *x*";
    const markdown::SyntaxNode root = testing::syntax(text);
    ASSERT_EQ(root.children.size(), 1u);
    const auto& para = root.children[0].children;
    ASSERT_EQ(para.size(), 2u);
    // The mark takes three bytes, so the emoji starts at byte 3 and not at 0.
    EXPECT_EQ(*para[0].start, 3u);
    EXPECT_EQ(slice(text, para[1]), "*x*");
}

}  // namespace
}  // namespace vorn_widgets::documents
