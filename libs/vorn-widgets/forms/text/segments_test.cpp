// Boundaries over the scripts and clusters a field meets, and the UTF-16 edge.
#include <gtest/gtest.h>

#include "vorn-widgets/forms/text/segments.hpp"
#include "vorn-widgets/forms/text/utf16.hpp"

using namespace vorn_widgets::forms::text;

namespace {

const std::string flag = "\U0001F1E9\U0001F1EA";                          // 🇩🇪, 8 bytes
const std::string accent = "e\u0301";                                     // 3 bytes, one cluster
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // ZWJ sequence, 18 bytes
const std::string dotted = "\u0130";                                      // İ, 2 bytes

}  // namespace

TEST(Segments, GraphemeMovesStepOverWholeClusters) {
    struct Case {
        std::string text;
        std::size_t from, next, previous;
    };
    // Each row holds a text, a byte offset, then the next and the previous boundary. In "a" + flag
    // + "b" the flag covers 1 to 9, so next from 1 gives 9 and previous from 9 gives 1. At either
    // end of the text a move returns the offset it was given.
    const Case cases[] = {
        {"hello", 2, 3, 1},          {"你好", 3, 6, 0},
        {"a" + flag + "b", 1, 9, 0}, {"a" + flag + "b", 9, 10, 1},
        {accent + "x", 0, 3, 0},     {"x" + accent, 4, 4, 1},
        {family + "!", 0, 18, 0},    {"!" + family, 19, 19, 1},
        {dotted + "i", 2, 3, 0},     {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(next_grapheme(c.text, c.from), c.next) << c.text << " @" << c.from;
        EXPECT_EQ(previous_grapheme(c.text, c.from), c.previous) << c.text << " @" << c.from;
    }
}

TEST(Segments, ClusterCountsAndStartsMapBothWays) {
    // The clusters start at bytes 0, 1, 9 and 12 and take 1, 8, 3 and 18 bytes, 30 in all.
    const std::string text = "a" + flag + accent + family;  // four clusters
    EXPECT_EQ(grapheme_count(text, text.size()), 4u);
    EXPECT_EQ(grapheme_count(text, 1), 1u);
    EXPECT_EQ(grapheme_count(text, 9), 2u);
    EXPECT_EQ(grapheme_start(text, 2), 9u);
    EXPECT_EQ(grapheme_start(text, 3), 12u);
    EXPECT_EQ(grapheme_start(text, 4), text.size());
    // Scalar values, not clusters: two for the flag, two for the accented letter, five for the
    // family with its joiners.
    EXPECT_EQ(char_count(text), 1u + 2 + 2 + 5);
}

TEST(Segments, WordMovesSkipBlanksAndTreatPunctuationAsAWord) {
    struct Case {
        std::string text;
        std::size_t from, previous_start, next_end;
    };
    // Blanks are passed over in the direction of the move, and a comma both ends a word and is one
    // itself. In the "grüße" case the first word takes 7 bytes, the space one and the second word
    // 9, so the move from 8 ends at 17.
    const Case cases[] = {
        {"foo bar", 5, 4, 7},  {"foo bar", 4, 0, 7},
        {"foo, bar", 0, 0, 3}, {"foo, bar", 3, 0, 4},
        {"foo   ", 6, 0, 6},   {"   foo", 0, 0, 6},
        {"你好世界", 0, 0, 6}, {"grüße " + dotted + "stanbul", 8, 0, 17},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(previous_word_start(c.text, c.from), c.previous_start) << c.text << " @" << c.from;
        EXPECT_EQ(next_word_end(c.text, c.from), c.next_end) << c.text << " @" << c.from;
    }
}

TEST(Segments, WordUnderAnOffsetIncludesSpaceRunsAndNothingAtTheEnd) {
    EXPECT_EQ(word_at("foo   bar", 4), (Range{3, 6}));
    EXPECT_EQ(word_at("foo   bar", 1), (Range{0, 3}));
    EXPECT_EQ(word_at("foo", 3), (Range{3, 3}));
}

TEST(Segments, LinesAreSplitAtLineFeedsOnly) {
    const std::string text = "a\nbc\r\nd";
    EXPECT_EQ(line_start(text, 3), 2u);
    EXPECT_EQ(line_end(text, 3), 5u);  // the carriage return is an ordinary character
    EXPECT_EQ(line_start(text, 2), 2u);
    EXPECT_EQ(line_end(text, 6), text.size());
    // Offset 1 is the line feed itself, which still belongs to the line it ends; offset 2 opens
    // the next.
    EXPECT_EQ(line_start(text, 1), 0u);
}

TEST(Utf16Edge, OffsetsConvertAndRoundUpInsideSurrogatePairs) {
    const std::string text = "a\U0001F600b";  // a😀b: 1 + 4 + 1 bytes, 1 + 2 + 1 units
    struct Case {
        std::size_t units, bytes;
    };
    // Unit 2 lies between the halves of the pair and goes up to byte 5, where unit 3 is too; 9 is
    // past the end and stops at 6.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 5}, Case{3, 5}, Case{4, 6}, Case{9, 6}})
        EXPECT_EQ(utf16_to_utf8(text, c.units), c.bytes) << c.units;
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 5}, Case{4, 6}, Case{4, 60}})
        EXPECT_EQ(utf8_to_utf16(text, c.bytes), c.units) << c.bytes;
    EXPECT_EQ(from_qstring(to_qstring(text)), text);
}
