// The pane's frame without the engine: which sections a selection calls for, the new-style name rules and
// the colour states as the colour controls read them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vorn-doc/props/color_state.hpp"
#include "vorn-doc/props/layout.hpp"
#include "vorn-office/panel/color_field.hpp"

using namespace vorn_doc::props;
namespace panel = vorn_office::panel;

namespace {

using S = Section;

// The two lists differ only in the leading table section. "true" and "enabled " with its trailing
// blank both give the plain list, so the state text is compared whole, neither trimmed nor read as
// a flag.
TEST(SectionChoice, ATableShowsItsSectionFirstOnlyWhileTheTableCommandIsEnabled) {
    const std::vector<S> text = {S::Text, S::Paragraph, S::Style, S::Page};
    const std::vector<S> table = {S::Table, S::Text, S::Paragraph, S::Style, S::Page};
    struct Case {
        std::optional<std::string> delete_table;
        std::vector<S> sections;
    } cases[] = {
        {std::nullopt, text}, {"disabled", text}, {"true", text}, {"enabled ", text}, {"enabled", table},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chosen_sections(true, false, c.delete_table), c.sections) << *c.delete_table;
}

// The second case has the table command enabled as well, which proves that the graphic selection
// is decided before the table state is looked at.
TEST(SectionChoice, AnImageSelectionShowsTheImageSectionAloneEvenInATable) {
    EXPECT_EQ(chosen_sections(true, true, std::nullopt), std::vector<S>{S::Image});
    EXPECT_EQ(chosen_sections(true, true, "enabled"), std::vector<S>{S::Image});
}

TEST(SectionChoice, WithoutADocumentTheFourTextModeSectionsShow) {
    const std::vector<S> text = {S::Text, S::Paragraph, S::Style, S::Page};
    EXPECT_EQ(chosen_sections(false, false, std::nullopt), text);
    // A graphic selection of a view the pane is not bound to does not count.
    EXPECT_EQ(chosen_sections(false, true, std::nullopt), text);
}

// The padded entries pin the order of the steps: "  Quote " is trimmed to "Quote" and then found
// taken, while " Mine " passes. Letter case stays significant, so "QUOTE" may exist beside
// "Quote".
TEST(NewStyleName, BlanksAndTakenNamesAreRefusedAndOtherLetterCaseIsNot) {
    const std::vector<std::string> taken = {"Heading 1", "Quote"};
    struct Case {
        const char* typed;
        std::optional<std::string_view> refusal;
    } cases[] = {
        {"", "doc.style.empty"},          {"   ", "doc.style.empty"},      {"\t\n", "doc.style.empty"},
        {"Heading 1", "doc.style.taken"}, {"  Quote ", "doc.style.taken"}, {"heading 1", std::nullopt},
        {"QUOTE", std::nullopt},          {" Mine ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(new_style_refusal(c.typed, taken), c.refusal) << '"' << c.typed << '"';
}

// The numbers sit on the edge of the range: 4294967295 is the largest value that fits in 32 bits,
// and 4294967296 is one too many. One leading plus is accepted, a second one or a leading blank is
// not. The mixed marker is neither a number nor automatic and keeps its own alternative.
TEST(ColorState, OnlyAnUnsigned32BitDecimalIsAColourAndEverythingElseIsAutomatic) {
    const panel::ColorValue automatic = panel::ColorKey{"office.props.automatic"};
    struct Case {
        std::optional<std::string> state;
        panel::ColorValue value;
    } cases[] = {
        {std::nullopt, automatic},
        {"-1", automatic},
        {"16711680", std::uint32_t{0xFF0000}},
        {"+255", std::uint32_t{255}},
        {"4294967295", std::uint32_t{0xFFFFFFFF}},
        {"4294967296", automatic},
        {"++1", automatic},
        {"+", automatic},
        {" 1", automatic},
        {"12a", automatic},
        {std::string(panel::kMixed), panel::ColorMixed{}},
    };
    for (const auto& c : cases) {
        const auto value = read_color_state(c.state, "office.props.automatic");
        // This has to stop the test on a mismatch, because std::get below would throw if the
        // expected value held another alternative than the one read.
        ASSERT_EQ(value.index(), c.value.index()) << c.state.value_or("none");
        if (const auto* rgb = std::get_if<std::uint32_t>(&value)) {
            EXPECT_EQ(*rgb, std::get<std::uint32_t>(c.value));
        }
    }
}

}  // namespace
