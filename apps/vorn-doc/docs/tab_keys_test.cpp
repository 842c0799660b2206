// Which tab Ctrl+Tab and Ctrl+Shift+Tab bring forward: the neighbour in strip order, wrapping at the ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "vorn-doc/docs/tab_keys.hpp"

namespace vorn_doc::docs {
namespace {

vorn_office::OfficeState with_tabs(const std::vector<std::uint64_t>& ids,
                                   std::optional<std::uint64_t> active) {
    vorn_office::OfficeState office;
    for (auto id : ids) {
        vorn_office::DocumentTab tab;
        tab.id = id;
        office.tabs.push_back(std::move(tab));
    }
    office.active_tab = active;
    return office;
}

TEST(TabKeys, TheNeighbourFollowsTheStripOrderAndWrapsAtItsEnds) {
    struct Case {
        std::vector<std::uint64_t> ids;
        std::optional<std::uint64_t> active;
        bool forward;
        std::optional<std::uint64_t> to;
    };
    // Ids out of order: the strip's order counts, not the ids'.
    const Case cases[] = {
        {{7, 2, 9}, 2, true, 9},
        {{7, 2, 9}, 2, false, 7},
        {{7, 2, 9}, 9, true, 7},
        {{7, 2, 9}, 7, false, 9},
        {{3, 4}, 3, true, 4},
        {{3, 4}, 3, false, 4},
        // A single tab has no neighbour; no tab, nothing.
        {{5}, 5, true, std::nullopt},
        {{5}, 5, false, std::nullopt},
        {{}, std::nullopt, true, std::nullopt},
        // No active tab (or one that closed meanwhile): the first tab forward, the last backward.
        {{7, 2, 9}, std::nullopt, true, 7},
        {{7, 2, 9}, std::nullopt, false, 9},
        {{7, 2, 9}, 4, true, 7},
        {{5}, std::nullopt, true, 5},
    };
    for (const auto& c : cases) {
        const auto office = with_tabs(c.ids, c.active);
        EXPECT_EQ(neighbour_tab(office, c.forward), c.to)
            << "active " << c.active.value_or(99) << (c.forward ? " forward" : " backward");
    }
}

}  // namespace
}  // namespace vorn_doc::docs
