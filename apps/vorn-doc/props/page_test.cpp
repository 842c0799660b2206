// The page format read from its two states, the paper table with its 2 hmm tolerance, the orientation rule,
// the page command chosen, the pending page brought up to pushed states, and the image size arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vorn-doc/props/object.hpp"
#include "vorn-doc/props/page.hpp"

using namespace vorn_doc::props;

namespace {

// Width and height in hundredths of a millimetre, then layout 0, numbering 4 and the landscape
// flag.
constexpr PageState kA4{21000, 29700, 0, 4, false};

TEST(Page, ThePageIsReadFromItsSizeAndAttributeStates) {
    struct Case {
        std::optional<std::string> size;
        std::optional<std::string> page;
        std::optional<PageState> read;
    };
    // The page text gives flag, layout, numbering, while PageState keeps the flag last:
    // "true,3,99,extra,fields" reads as layout 3, numbering 99, landscape, and fields past the
    // third are ignored. Blanks and tabs around the sides are accepted, but the "x" must stand
    // apart from the numbers. Signs are read too, so -1 is a valid number here.
    const Case cases[] = {
        {"21000 x 29700", "false,0,4", kA4},
        {" 29700 \t x 21000", "true,3,99,extra,fields", PageState{29700, 21000, 3, 99, true}},
        {"+21000 x -1", "false,+1,-2", PageState{21000, -1, 1, -2, false}},
        {"21000 x 29700", "false,0", std::nullopt},     // two fields only
        {"21000 x 29700", "False,0,4", std::nullopt},   // the flag is exactly "true" or "false"
        {"21000 x 29700", "false, 0,4", std::nullopt},  // comma fields hold the number alone
        {"21000x29700", "false,0,4", std::nullopt},
        {"21000 x 29700 x 1", "false,0,4", std::nullopt},
        {"wide x 29700", "false,0,4", std::nullopt},
        {std::nullopt, "false,0,4", std::nullopt},
        {"21000 x 29700", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_page_state(c.size, c.page), c.read)
            << c.size.value_or("-") << " | " << c.page.value_or("-");
}

TEST(Page, APaperMatchesWhenBothSidesAreWithinTwoInEitherOrientation) {
    struct Case {
        std::int32_t width, height;
        const char* paper;  // nullptr: none
    };
    // The tolerance counts for each side: 21002 by 29702 is two off on both and still A4, while
    // 21003 by 29700 is three off on one and matches nothing.
    const Case cases[] = {
        {21000, 29700, "A4"}, {21001, 29699, "A4"},     {21002, 29702, "A4"},    {21003, 29700, nullptr},
        {29700, 21000, "A4"}, {27940, 21590, "Letter"}, {21590, 35560, "Legal"}, {29700, 42000, "A3"},
        {14800, 21000, "A5"}, {17600, 25000, "B5"},     {10000, 10000, nullptr},
    };
    for (const auto& c : cases) {
        // The flag follows from the sides, so 29700 by 21000 is tried as a proper landscape page.
        const Paper* paper = matching_paper(PageState{c.width, c.height, 0, 0, c.width > c.height});
        // "none" stands for a null on either side, which keeps the comparison and its failure text
        // readable.
        EXPECT_EQ(paper ? paper->name : std::string_view("none"), c.paper ? c.paper : "none")
            << c.width << " x " << c.height;
    }
}

TEST(Page, OrientationPutsTheLargerSideAcrossForLandscapeAndKeepsLayoutAndNumbering) {
    const PageState landscape = oriented(kA4, true);
    EXPECT_EQ(landscape, (PageState{29700, 21000, 0, 4, true}));
    // Turning the page back gives kA4 exactly, so a round trip loses nothing.
    EXPECT_EQ(oriented(landscape, false), kA4);
    // A page whose sides disagree with its flag is put right.
    EXPECT_EQ(oriented(PageState{29700, 21000, 1, 2, false}, false), (PageState{21000, 29700, 1, 2, false}));
}

TEST(Page, APaperKeepsTheShownOrientation) {
    // Letter is 21590 by 27940 upright; on a landscape page it comes out as 27940 across and 21590
    // down, with layout 0 and numbering 4 kept.
    EXPECT_EQ(on_paper(oriented(kA4, true), offered_paper("Letter")), (PageState{27940, 21590, 0, 4, true}));
    EXPECT_EQ(on_paper(kA4, offered_paper("A5")), (PageState{14800, 21000, 0, 4, false}));
}

// The lookup ends the process, so EXPECT_DEATH runs it in a child process and matches the message
// on its error output. GoogleTest runs suites named DeathTest before the others.
TEST(PageDeathTest, APaperOutsideTheTableIsABrokenContract) {
    EXPECT_DEATH(offered_paper("Tabloid"), "an offered paper");
}

TEST(Page, AChangedFlagLayoutOrNumberingRunsTheOrientationCommandAndASizeAloneTheSizeCommand) {
    using vorn_lok::commands::CommandCall;
    // The orientation command carries the whole page: width, height, flag, layout, numbering. The
    // size command carries the two sides alone.
    EXPECT_EQ(page_command(kA4, oriented(kA4, true)),
              (CommandCall{"page.orientation", {"29700", "21000", "true", "0", "4"}}));
    EXPECT_EQ(page_command(oriented(kA4, true), on_paper(oriented(kA4, true), offered_paper("Letter"))),
              (CommandCall{"page.size", {"27940", "21590"}}));
    // Sides and flag stay equal here; the layout going from 0 to 3 is enough to choose the
    // orientation command.
    PageState mirrored = kA4;
    mirrored.layout = 3;
    EXPECT_EQ(page_command(kA4, mirrored),
              (CommandCall{"page.orientation", {"21000", "29700", "false", "3", "4"}}));
}

TEST(Page, APendingPageEndsWhenItsNewestRequestIsReachedWithinTwo) {
    const PageState a5{14800, 21000, 0, 4, false};
    // Two requests are waiting, A4 first and then A5. The basis of 10000 by 10000 equals neither,
    // so unchanged texts can be told from a request that was reached.
    const PendingPage a4_then_a5{{kA4, a5}, "10000 x 10000", "false,0,4"};
    struct Case {
        const char* name;
        std::optional<std::string> size;
        std::optional<std::string> page;
        std::optional<std::vector<PageState>> left;  // none: dropped
    };
    // 21002 by 29698 is within two of A4, so A4 is consumed and A5 remains. 14799 by 21001 is
    // within two of A5, the newest, so nothing is left to wait for. A page near neither request,
    // or one that cannot be read, drops them all.
    const Case cases[] = {
        {"texts unchanged", "10000 x 10000", "false,0,4", std::vector{kA4, a5}},
        {"first reached, the second stays", "21002 x 29698", "false,0,4", std::vector{a5}},
        {"newest reached", "14799 x 21001", "false,0,4", std::nullopt},
        {"three off", "21003 x 29700", "false,0,4", std::nullopt},
        {"other numbering", "21000 x 29700", "false,0,5", std::nullopt},
        {"unreadable", "21000 x 29700", "false,0", std::nullopt},
        {"page text gone", "21000 x 29700", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, since sync_pending_page changes or empties its argument in
        // place.
        std::optional<PendingPage> page = a4_then_a5;
        sync_pending_page(page, c.size, c.page);
        ASSERT_EQ(page.has_value(), c.left.has_value()) << c.name;
        if (!page) continue;
        EXPECT_EQ(page->pending, *c.left) << c.name;
        // One request left means the older was consumed; the basis must then have moved to the
        // texts just read, so the same texts count as unchanged next time.
        if (c.left->size() == 1) {
            EXPECT_EQ(page->basis_size, c.size) << c.name;
            EXPECT_EQ(page->basis_page, c.page) << c.name;
        }
    }
}

TEST(ImageSize, TheOtherSideFollowsAndBothAreSentInTwipsUnlessNothingChanges) {
    struct Case {
        const char* size;
        bool height;
        double cm;
        std::optional<TwipSize> sent;
    };
    // Twips are cm / 2.54 × 1440. A width of 5 cm is 2834.6, rounded to 2835, and the height at
    // half of it is 1417.3, so 1417. The comparison is made after rounding: 10.0001 cm and 10 cm
    // both give 5669, so nothing is sent.
    const Case cases[] = {
        {"10000 x 5000", false, 5, TwipSize{2835, 1417}},
        {"10000 x 5000", true, 10, TwipSize{11339, 5669}},
        {"10000 x 5000", false, 10, std::nullopt},       // its current size
        {"10000 x 5000", false, 10.0001, std::nullopt},  // the same in twips
        {"10000, 5000", false, 5, std::nullopt},         // unreadable
        {"0 x 5000", false, 5, TwipSize{0, std::numeric_limits<std::int64_t>::max()}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resized_image(c.size, c.height, c.cm), c.sent) << c.size << " " << c.cm;
}

}  // namespace
