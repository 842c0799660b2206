// The engine jobs' plain parts: the PDF options as logged and as sent, and the state-text readers.
#include <gtest/gtest.h>

#include "vorn-doc/jobs/pdf.hpp"
#include "vorn-doc/jobs/state_text.hpp"

using namespace vorn_doc::jobs;

TEST(PdfOptions, DebugTextNamesTheFourFieldsInOrder) {
    // The initializer is positional, so these rows also pin the field order. The two rows swap
    // comments and changes, which would expose a mix-up of the two.
    EXPECT_EQ(debug_text(vorn_doc::docs::Pdf{std::nullopt, false, true, false}),
              "Pdf { pages: None, comments: false, changes: true, handouts: false }");
    EXPECT_EQ(debug_text(vorn_doc::docs::Pdf{std::pair{2u, 3u}, true, false, false}),
              "Pdf { pages: Some((2, 3)), comments: true, changes: false, handouts: false }");
}

TEST(PdfOptions, AGivenRangeIsNeverSentAsTheWholeDocument) {
    struct Case {
        std::optional<std::pair<std::uint32_t, std::uint32_t>> pages;
        // Wider than the 32-bit pages above, as the request carries 64-bit page numbers.
        std::optional<std::pair<std::uint64_t, std::uint64_t>> sent;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {std::pair{2u, 3u}, std::pair{2u, 3u}},
        {std::pair{0u, 0u}, std::pair{1u, 1u}},
        {std::pair{0u, 4u}, std::pair{1u, 4u}},
        {std::pair{4294967295u, 4294967295u}, std::pair{4294967295u, 4294967295u}},
    };
    for (const auto& c : cases) {
        auto sent = wire_pages(vorn_doc::docs::Pdf{c.pages, false, true, false});
        // An assertion that stops the test, because the block below reads c.sent whenever a range
        // was sent.
        ASSERT_EQ(sent.has_value(), c.sent.has_value());
        if (sent) {
            EXPECT_EQ(sent->first, c.sent->first);
            EXPECT_EQ(sent->last, c.sent->second);
        }
    }
}

TEST(StateText, SplitAtCommaReadsAFlagAndTwoWholeNumbers) {
    struct Case {
        const char* text;
        // None where the text must be refused as a whole; no partly read result is expected.
        std::optional<FlagPair> read;
    } cases[] = {
        {"true,567,-20", FlagPair{true, 567, -20}},
        {"false,+3,0,ignored", FlagPair{false, 3, 0}},
        {"true,2147483647,-2147483648", FlagPair{true, 2147483647, -2147483648}},
        {"True,1,2", std::nullopt},
        {"true,1", std::nullopt},
        {"true,-,2", std::nullopt},
        {"true,1.5,2", std::nullopt},
        {"true, 1,2", std::nullopt},
        {"true,2147483648,0", std::nullopt},
        {"", std::nullopt},
    };
    // Each text is printed on failure to name its row. 2147483647 is the largest value that fits
    // and 2147483648 is refused, not clamped; " 1" fails for its leading space.
    for (const auto& c : cases) EXPECT_EQ(split_at_comma(c.text), c.read) << c.text;
}

TEST(StateText, SplitAtSizeSeparatorCutsAtTheFirstSeparator) {
    // Two separators, so a cut at the last one would give a different first half.
    auto halves = split_at_size_separator("21.00 cm x 29.70 cm x 1");
    ASSERT_TRUE(halves);
    EXPECT_EQ(halves->first, "21.00 cm");
    EXPECT_EQ(halves->second, "29.70 cm x 1");
    // An "x" without a space on both sides does not separate.
    EXPECT_FALSE(split_at_size_separator("21.00cmx29.70cm"));
}
