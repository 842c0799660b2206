/*
 * Checks the catalogue's data and the plain functions beneath the picker without building a
 * widget: filtering entries, cutting sections into rows and moving a cursor through those rows.
 * The parts lean on each other: rows are cut from section counts alone, which is right only while
 * the catalogue's groups are contiguous, and the cursor moves over the resulting position ranges.
 * A change in the catalogue's data shows up here as changed totals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vorn-widgets/forms/emoji_catalogue.hpp"
#include "vorn-widgets/forms/glyphs.hpp"
#include "vorn-widgets/forms/picks.hpp"

namespace vorn_widgets::forms {
namespace {

using picks::GridRow;

TEST(EmojiCatalogue, HoldsUnicode17InNineContiguousGroupsWithTheShownCounts) {
    const auto all = emoji::catalogue();
    EXPECT_EQ(all.size(), 3944u);
    const std::vector<std::pair<std::string_view, std::size_t>> groups = {
        {"Smileys & Emotion", 171}, {"People & Body", 388},   {"Animals & Nature", 160},
        {"Food & Drink", 131},      {"Travel & Places", 219}, {"Activities", 85},
        {"Objects", 266},           {"Symbols", 224},         {"Flags", 270}};
    std::vector<std::size_t> shown(emoji::group_count);
    std::size_t last_group = 0;
    for (const auto& e : all) {
        // Stops at the first entry whose group is lower than the one before it; a group that came
        // back later in the list would be caught here.
        ASSERT_GE(std::size_t(e.group), last_group) << e.name << ": the groups follow each other";
        last_group = std::size_t(e.group);
        // Variants count towards the 3944 entries but not towards a group's shown total. The nine
        // totals add up to 1914, the size of the unfiltered match list below.
        if (!e.is_variant()) ++shown[last_group];
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(emoji::group_heading(emoji::Group(g)), groups[g].first);
        EXPECT_EQ(shown[g], groups[g].second) << groups[g].first;
    }
    EXPECT_EQ(glyphs::emoji_matches("").size(), 1914u);
    EXPECT_EQ(all.front().name, "grinning face");
    EXPECT_EQ(all.back().group, emoji::Group::Flags);
}

TEST(EmojiCatalogue, VariantsFollowTheirBaseAndHaveNoShortcodes) {
    const auto all = emoji::catalogue();
    // The kind of the previous entry. It is empty at the start, so a variant in first place fails;
    // a base followed by several variants passes, because a variant may also follow a variant.
    std::optional<emoji::Skin> before;
    for (const auto& e : all) {
        if (e.is_variant()) {
            EXPECT_TRUE(e.shortcodes.empty()) << e.name;
            EXPECT_GE(e.tone, 1);
            EXPECT_LE(e.tone, 5);
            EXPECT_TRUE(before == emoji::Skin::Base || before == emoji::Skin::Variant) << e.name;
        } else {
            EXPECT_FALSE(e.shortcodes.empty()) << e.name;
        }
        before = e.skin;
    }
    const auto wave = std::find_if(all.begin(), all.end(), [](auto& e) { return e.name == "waving hand"; });
    // Fatal on purpose of the lines below, which dereference the iterator and the entry after it.
    ASSERT_NE(wave, all.end());
    EXPECT_EQ(wave->skin, emoji::Skin::Base);
    EXPECT_EQ((wave + 1)->name, "waving hand: light skin tone");
    EXPECT_EQ((wave + 1)->tone, 1);
}

TEST(EmojiMatches, SearchNamesAndShortcodesButNeverVariants) {
    const auto all = emoji::catalogue();
    const auto names = [&](const QString& q) {
        std::vector<std::string_view> out;
        for (auto i : glyphs::emoji_matches(q)) out.push_back(all[i].name);
        return out;
    };
    // The name "grinning face with smiling eyes" holds "smili", not "smile", so only a shortcode
    // can bring it in.
    const auto smile = names("smile");
    EXPECT_NE(std::find(smile.begin(), smile.end(), "grinning face with smiling eyes"), smile.end())
        << "found by its shortcode";
    EXPECT_NE(std::find(smile.begin(), smile.end(), "cat with wry smile"), smile.end())
        << "found by its name";
    EXPECT_EQ(std::find(smile.begin(), smile.end(), "smiling face with smiling eyes"), smile.end());
    const auto idx = glyphs::emoji_matches("smile");
    EXPECT_TRUE(std::is_sorted(idx.begin(), idx.end())) << "in catalogue order";
    // `emoji_matches` takes the query as it is; trimming and lower-casing happen in
    // `normalised_query`, before the call.
    EXPECT_EQ(names(picks::normalised_query("  GRINNING ")), names("grinning"));
    // The names of the skin tones begin with "waving hand" too, so the text alone would match
    // them; only the variant test keeps them out.
    const auto wave = names("waving hand");
    EXPECT_NE(std::find(wave.begin(), wave.end(), "waving hand"), wave.end());
    for (auto n : wave) EXPECT_EQ(n.find("skin tone"), std::string_view::npos) << n;
    EXPECT_TRUE(names("qqzzxx").empty());
}

TEST(GridRows, HeadingsThenRunsOfTheColumnsAndTwoHundredFiftyTwoRowsWithoutAQuery) {
    // Ranges are half-open and positions run on across sections: A holds 0 to 2 and B holds 3 to
    // 12. B starts a new row, so its ten glyphs split into 3–11 and 11–13.
    const std::vector<picks::Section> sections = {{"A", 3}, {"B", 10}};
    EXPECT_EQ(picks::grid_rows(sections, 8),
              (std::vector<GridRow>{GridRow::title("A"), GridRow::glyphs(0, 3), GridRow::title("B"),
                                    GridRow::glyphs(3, 11), GridRow::glyphs(11, 13)}));
    const std::vector<picks::Section> untitled = {{std::nullopt, 9}};
    EXPECT_EQ(picks::grid_rows(untitled, 8),
              (std::vector<GridRow>{GridRow::glyphs(0, 8), GridRow::glyphs(8, 9)}));

    std::vector<picks::Section> groups(emoji::group_count);
    for (auto i : glyphs::emoji_matches("")) {
        auto& s = groups[std::size_t(emoji::catalogue()[i].group)];
        s.heading = "h";
        ++s.count;
    }
    // Rounding up happens per group: 171 glyphs take 22 rows and 388 take 49. The nine groups come
    // to 243 rows, and their headings bring the total to 252.
    EXPECT_EQ(picks::grid_rows(groups, 8).size(), 252u);
}

TEST(MoveCursor, ArrowsCrossSectionsKeepTheColumnAndNeverWrap) {
    const std::vector<picks::Section> sections = {{"A", 3}, {"B", 10}};
    const auto rows = picks::grid_rows(sections, 8);
    struct Case {
        std::size_t from;
        const char* key;
        std::optional<std::size_t> to;
    };
    // The glyph rows are 0–2, 3–10 and 11–12. From 2, "down" skips B's heading and keeps column 2,
    // giving 5; from 10, in column 7, it stops at the short last row's end, 12. An empty result
    // means that the cursor stays, at an edge or for a key that is no arrow.
    const std::vector<Case> cases = {
        {2, "right", 3},
        {2, "down", 5},
        {12, "up", 4},
        {10, "down", 12},
        {3, "left", 2},
        {0, "left", std::nullopt},
        {12, "right", std::nullopt},
        {1, "up", std::nullopt},
        {12, "down", std::nullopt},
        {5, "enter", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(picks::move_cursor(rows, c.from, c.key), c.to) << c.from << " " << c.key;
}

TEST(MoveCursorDeathTest, ACursorOutsideEveryRowStopsTheProgram) {
    const std::vector<picks::Section> sections = {{"A", 3}};
    const auto rows = picks::grid_rows(sections, 8);
    // Three glyphs occupy positions 0 to 2, so 3 is the first position outside the rows.
    EXPECT_DEATH((void)picks::move_cursor(rows, 3, "left"), "every glyph sits in a row");
}

}  // namespace
}  // namespace vorn_widgets::forms
