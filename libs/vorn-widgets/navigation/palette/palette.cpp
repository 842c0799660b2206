/*
 * Builds the palette's sections from the owner's groups, then treats them as one continuous run of
 * rows for lookup and cursor movement. A query that still has text after trimming goes through the
 * fuzzy ranking, and recent ids play no part; otherwise the recent entries come first and are left
 * out of their groups. Row indexes skip headers while list items count them, and step_cursor
 * translates between the two. Nothing is kept between calls, so an index is only meaningful for
 * the sections it was computed from.
 */
#include "vorn-widgets/navigation/palette/palette.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/navigation/palette/fuzzy_match.hpp"

namespace vorn_widgets::navigation::palette {

namespace {

namespace log = vorn_platform::logging;
constexpr const char* target = "vorn_widgets::navigation::palette";

// `text` without leading and trailing Unicode white space.
std::string_view trim(std::string_view text) {
    // Decodes the code point at `at` and leaves `next` just behind it. Malformed UTF-8 decodes to
    // a negative value and counts as text, so trimming stops there.
    auto white_at = [&](std::int32_t at, std::int32_t& next) {
        UChar32 c = 0;
        next = at;
        U8_NEXT(text.data(), next, static_cast<std::int32_t>(text.size()), c);
        return c >= 0 && u_isUWhiteSpace(c);
    };
    std::int32_t start = 0, next = 0;
    while (start < static_cast<std::int32_t>(text.size()) && white_at(start, next)) start = next;
    std::int32_t end = static_cast<std::int32_t>(text.size());
    // Walks back by whole code points, since a white space character may take several bytes. With
    // " zo " the start is 1 and the end drops from 4 to 3, which leaves "zo". Text of white space
    // only has start equal to end already and gives an empty view.
    while (end > start) {
        std::int32_t prev = end;
        U8_BACK_1(reinterpret_cast<const std::uint8_t*>(text.data()), start, prev);
        if (!white_at(prev, next)) break;
        end = prev;
    }
    return text.substr(start, end - start);
}

PaletteRow row_of(const PaletteEntry& e, typography::ByteRanges ranges = {}) {
    return {e.id, e.label, std::move(ranges), e.key_hint, e.icon};
}

// The first match in group order wins when an id occurs twice. The pointer refers into `groups`
// and lasts only as long as they stay unchanged.
const PaletteEntry* find_entry(const std::vector<PaletteGroup>& groups, const std::string& id) {
    for (const PaletteGroup& g : groups)
        for (const PaletteEntry& e : g.entries)
            if (e.id == id) return &e;
    return nullptr;
}

}  // namespace

std::vector<PaletteSection> palette_sections(std::string_view palette_name, std::string_view query,
                                             const std::vector<PaletteGroup>& groups,
                                             const std::vector<std::string>& recent,
                                             const std::string& recent_title) {
    std::vector<PaletteSection> sections;
    const std::string_view trimmed = trim(query);
    if (!trimmed.empty()) {
        std::vector<std::vector<std::string_view>> labels;
        for (const PaletteGroup& g : groups) {
            // A group without entries gets its empty list too, so that the indexes the ranking
            // returns still fit `groups` and their entries.
            auto& l = labels.emplace_back();
            for (const PaletteEntry& e : g.entries) l.push_back(e.label);
        }
        for (const RankedGroup& rg : rank_groups(trimmed, labels)) {
            PaletteSection& s = sections.emplace_back();
            s.title = groups[rg.index].title;
            for (const Ranked& r : rg.entries)
                s.rows.push_back(row_of(groups[rg.index].entries[r.index], r.match.ranges));
        }
        return sections;
    }
    PaletteSection recent_section{recent_title, {}};
    for (const std::string& id : recent) {
        if (const PaletteEntry* e = find_entry(groups, id))
            recent_section.rows.push_back(row_of(*e));
        else
            log::error(target, "command palette {}: recent {} is gone", palette_name, id);
    }
    // A section without rows would leave a lone header in the list, so it is dropped, here and for
    // the groups below.
    if (!recent_section.rows.empty()) sections.push_back(std::move(recent_section));
    for (const PaletteGroup& g : groups) {
        PaletteSection s{g.title, {}};
        for (const PaletteEntry& e : g.entries)
            if (std::find(recent.begin(), recent.end(), e.id) == recent.end()) s.rows.push_back(row_of(e));
        if (!s.rows.empty()) sections.push_back(std::move(s));
    }
    return sections;
}

std::size_t row_count(const std::vector<PaletteSection>& sections) {
    std::size_t n = 0;
    for (const PaletteSection& s : sections) n += s.rows.size();
    return n;
}

// Takes each section's size off the index until it falls inside one: with sections of 3 and 2
// rows, index 4 becomes 1, the second row of the second section. Past the last row the result is
// null.
const PaletteRow* row_at(const std::vector<PaletteSection>& sections, std::size_t index) {
    for (const PaletteSection& s : sections) {
        if (index < s.rows.size()) return &s.rows[index];
        index -= s.rows.size();
    }
    return nullptr;
}

std::optional<CursorStep> step_cursor(const std::vector<PaletteSection>& sections, std::size_t index,
                                      int step) {
    const std::size_t count = row_count(sections);
    if (count == 0) return std::nullopt;
    const std::size_t from = std::min(index, count - 1);
    // Adding count - 1 steps back without going below zero in unsigned arithmetic: from row 0 of 5
    // it gives 4. Only the sign of `step` counts, and zero moves down.
    const std::size_t to = step < 0 ? (from + count - 1) % count : (from + 1) % count;
    // Where the row stands among the list's items, headers counted.
    std::size_t rows_before = 0, items_before = 0;
    for (const PaletteSection& s : sections) {
        const std::size_t header = s.title ? 1 : 0;
        if (to < rows_before + s.rows.size()) {
            const std::size_t in_section = to - rows_before;
            const bool show_header = header && in_section == 0 && (step < 0 || to == 0);
            // With titled sections of 3 and 2 rows, moving down to row 3 gives item 4 + 1 + 0 = 5,
            // the row itself; moving up to it gives item 4, its header.
            return CursorStep{to, items_before + (show_header ? 0 : header + in_section)};
        }
        rows_before += s.rows.size();
        items_before += header + s.rows.size();
    }
    // Not reached in practice: `to` is below the row count, so one of the sections holds it.
    return CursorStep{to, items_before};
}

}  // namespace vorn_widgets::navigation::palette
