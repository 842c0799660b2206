#include "vorn-widgets/documents/render/math_text.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vorn_widgets::documents::render {
namespace {

TEST(InlineFormulaOffsets, OffsetsMoveWithTheReplacementsBeforeThem) {
    // 'a $x$ b' with the formula [2, 5) drawn as two no-break spaces [2, 6), and an error note inserted at 9.
    const std::vector<Replacement> replacements = {{2, 5, 2, 6}, {9, 9, 10, 15}};
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {
        {0, 0}, {2, 2}, {3, 2}, {4, 2}, {5, 6}, {8, 9}, {9, 15}, {12, 18},
    };
    for (const auto& [from, to] : cases) EXPECT_EQ(map_offset(from, replacements), to) << from;
    EXPECT_EQ(map_offset(4, {}), 4u);
}

}  // namespace
}  // namespace vorn_widgets::documents::render
