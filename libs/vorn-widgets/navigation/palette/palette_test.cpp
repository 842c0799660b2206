#include "vorn-widgets/navigation/palette/palette.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_widgets::navigation::palette {
namespace {

namespace capture_log = vorn_platform::logging::capture_log;

// Each section as its title followed by its rows' ids.
std::vector<std::vector<std::string>> shape(const std::vector<PaletteSection>& sections) {
    std::vector<std::vector<std::string>> out;
    for (const PaletteSection& s : sections) {
        auto& line = out.emplace_back();
        line.push_back(s.title.value_or("-"));
        for (const PaletteRow& r : s.rows) line.push_back(r.id);
    }
    return out;
}

const std::vector<PaletteGroup> groups = {
    {"File", {{"save", "Save"}, {"save-as", "Save As"}, {"b", "Print"}}},
    {"Edit", {{"undo", "Undo"}, {"redo", "Redo"}}},
};

std::vector<PaletteSection> sections(std::string_view query, const std::vector<std::string>& recent,
                                     const std::vector<PaletteGroup>& from = groups) {
    return palette_sections("\"command-palette\"", query, from, recent, "Recent");
}

class PaletteSections : public ::testing::Test {
  protected:
    void SetUp() override {
        capture_log::capture();
        capture_log::clear();
    }
    static std::size_t gone_lines(const std::string& id) {
        const auto records = capture_log::records();
        return std::count_if(records.begin(), records.end(), [&](const auto& r) {
            return r.level == vorn_platform::logging::Level::Error &&
                   r.message == "command palette \"command-palette\": recent " + id + " is gone";
        });
    }
};

TEST_F(PaletteSections, BrowsingShowsRecentFirstAndSkipsWhatIsGone) {
    using Shape = std::vector<std::vector<std::string>>;
    EXPECT_EQ(shape(sections("", {"b", "x"})),
              (Shape{{"Recent", "b"}, {"File", "save", "save-as"}, {"Edit", "undo", "redo"}}));
    EXPECT_EQ(gone_lines("x"), 1u);
    // White space only is no query: the same browse list.
    EXPECT_EQ(shape(sections(" \t ", {"b", "x"})), shape(sections("", {"b", "x"})));
    EXPECT_EQ(gone_lines("x"), 3u);  // once per build of the list
}

TEST_F(PaletteSections, AGroupOfRecentEntriesOnlyComesBackWithAQuery) {
    using Shape = std::vector<std::vector<std::string>>;
    EXPECT_EQ(shape(sections("", {"undo", "redo"})),
              (Shape{{"Recent", "undo", "redo"}, {"File", "save", "save-as", "b"}}));
    EXPECT_EQ(shape(sections("do", {"undo", "redo"})), (Shape{{"Edit", "undo", "redo"}}));
    const auto rows = sections("do", {})[0].rows;
    EXPECT_EQ(rows[0].ranges, (typography::ByteRanges{{2, 4}}));
    EXPECT_TRUE(sections("", {})[0].rows[0].ranges.empty());
}

TEST_F(PaletteSections, ADuplicateRecentIdShowsItsFirstEntryOnce) {
    using Shape = std::vector<std::vector<std::string>>;
    const std::vector<PaletteGroup> twice = {{"A", {{"x", "First"}, {"y", "Other"}}},
                                             {"B", {{"x", "Second"}}}};
    const auto browse = sections("", {"x"}, twice);
    EXPECT_EQ(shape(browse), (Shape{{"Recent", "x"}, {"A", "y"}}));
    EXPECT_EQ(browse[0].rows[0].label, "First");
}

TEST_F(PaletteSections, TheCursorWrapsAndShowsHeadersWhenMovingUpIntoASection) {
    // Items: [0] File, [1] save, [2] save-as, [3] b, [4] Edit, [5] undo, [6] redo.
    const auto list = sections("", {});
    struct Case {
        std::size_t index;
        int step;
        std::size_t to, item;
    };
    for (const Case& c : {Case{4, 1, 0, 0},     // Down on the last row: the first row, and its header
                          Case{0, -1, 4, 6},    // Up on the first row: the last row
                          Case{3, -1, 2, 3},    // Up from the second section's first row
                          Case{4, -1, 3, 4},    // Up onto a section's first row shows its header
                          Case{1, -1, 0, 0},    // Up onto the first section's first row: its header
                          Case{2, 1, 3, 5},     // Down into a section: its first row, no header
                          Case{9, 1, 0, 0}}) {  // a cursor past the rows counts from the last row
        const auto moved = step_cursor(list, c.index, c.step);
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->index, c.to) << c.index << " " << c.step;
        EXPECT_EQ(moved->item, c.item) << c.index << " " << c.step;
    }
    EXPECT_FALSE(step_cursor(sections("zzz", {}), 0, 1));
}

}  // namespace
}  // namespace vorn_widgets::navigation::palette
