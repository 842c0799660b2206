#pragma once
// What the command palette lists: the owner's groups of entries and recently used ids turned into titled
// sections of rows for a query, and the cursor's steps over those rows. Pure functions of their inputs,
// rebuilt on every change of the query or the owner's lists.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/primitives/icon_name.hpp"
#include "vorn-widgets/typography/byte_range.hpp"

namespace vorn_widgets::navigation::palette {

struct PaletteEntry {
    std::string id;  // handed back when picked; unique across the groups
    std::string label;
    std::optional<std::string> key_hint;  // a binding in the kit's keystroke notation
    std::optional<primitives::IconName> icon;
};

struct PaletteGroup {
    std::string title;
    std::vector<PaletteEntry> entries;
};

struct PaletteRow {
    std::string id;
    std::string label;
    typography::ByteRanges ranges;  // matched characters; empty without a query
    std::optional<std::string> key_hint;
    std::optional<primitives::IconName> icon;
};

struct PaletteSection {
    std::optional<std::string> title;
    std::vector<PaletteRow> rows;
};

// With a query (trimmed of white space) the matching entries, ranked, in ranked groups; without one the
// Recent section (titled `recent_title`) and then every group without its recent entries. A recent id that
// names no entry is skipped and logged as "command palette {palette_name}: recent {} is gone", the name
// as the palette's log lines write its id.
std::vector<PaletteSection> palette_sections(std::string_view palette_name, std::string_view query,
                                             const std::vector<PaletteGroup>& groups,
                                             const std::vector<std::string>& recent,
                                             const std::string& recent_title);

std::size_t row_count(const std::vector<PaletteSection>& sections);
// The row at `index` counting across sections.
const PaletteRow* row_at(const std::vector<PaletteSection>& sections, std::size_t index);

// A cursor step: the new row and the list item to bring into view (headers count as items; moving up onto a
// section's first row, or wrapping to the top, shows its header).
struct CursorStep {
    std::size_t index = 0;
    std::size_t item = 0;
};
// None when there are no rows. `index` may lie past the rows (the list shrank): it is held to the last.
std::optional<CursorStep> step_cursor(const std::vector<PaletteSection>& sections, std::size_t index,
                                      int step);

}  // namespace vorn_widgets::navigation::palette
