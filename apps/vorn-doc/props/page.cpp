/*
 * Turns the two pushed page texts into one page state, derives the changed page for another
 * orientation or paper, and picks the command that asks for it. Requests still under way are kept
 * in a list, oldest first, beside the texts they were made against; each later report either
 * shortens that list or ends it. Sizes from the engine are compared with a tolerance of 2 hmm,
 * while flags and codes must match exactly.
 */
#include "vorn-doc/props/page.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "vorn-base/contract.hpp"
#include "vorn-doc/jobs/state_text.hpp"
#include "vorn-doc/props/units.hpp"

namespace vorn_doc::props {

namespace {

// Text of white space only gives an empty view. The result points into the given text and lives no
// longer than it does.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The subtraction is done in 64 bits, because two 32-bit values far apart would overflow. 21000
// and 21002 count as equal, 21000 and 21003 do not.
bool within_two(std::int32_t a, std::int32_t b) { return std::llabs(std::int64_t{a} - b) <= 2; }

}  // namespace

std::optional<Pair> parse_size(std::string_view text) {
    const auto halves = jobs::split_at_size_separator(text);
    if (!halves) return std::nullopt;
    Pair size;
    if (!parse_i32(trimmed(halves->first), size.first) || !parse_i32(trimmed(halves->second), size.second))
        return std::nullopt;
    return size;
}

std::optional<PageState> parse_page_state(const std::optional<std::string>& size_text,
                                          const std::optional<std::string>& page_text) {
    if (!size_text || !page_text) return std::nullopt;
    // "landscape,layout,number type", fields after the third ignored.
    const auto flags = jobs::split_at_comma(*page_text);
    const auto size = parse_size(*size_text);
    if (!flags || !size) return std::nullopt;
    return PageState{size->first, size->second, flags->first, flags->second, flags->flag};
}

const Paper* matching_paper(const PageState& page) {
    // Sorting the sides first lets one portrait table serve both orientations: 29701 by 20999
    // becomes 20999 and 29701, which is A4. The returned pointer refers to the constant table and
    // stays valid.
    const auto [small, large] = std::minmax(page.width, page.height);
    for (const auto& paper : kPapers)
        if (within_two(paper.width, small) && within_two(paper.height, large)) return &paper;
    return nullptr;
}

const Paper& offered_paper(std::string_view name) {
    for (const auto& paper : kPapers)
        if (paper.name == name) return paper;
    vorn::contract_stop("an offered paper");
}

PageState oriented(const PageState& shown, bool landscape) {
    // Both names refer to the sides of the shown page, not to copies. The changes must therefore
    // go into a separate page: written in place, the new width could alter the value the height is
    // taken from.
    const auto [small, large] = std::minmax(shown.width, shown.height);
    PageState next = shown;
    next.width = landscape ? large : small;
    next.height = landscape ? small : large;
    next.landscape = landscape;
    return next;
}

// The orientation comes from the flag, not from comparing the sides: A5 on a landscape page gives
// 21000 by 14800. Layout and number type are carried over.
PageState on_paper(const PageState& shown, const Paper& paper) {
    PageState next = shown;
    next.width = shown.landscape ? paper.height : paper.width;
    next.height = shown.landscape ? paper.width : paper.height;
    return next;
}

vorn_lok::commands::CommandCall page_command(const PageState& shown, const PageState& next) {
    // The size command has no place for the flag or the codes, so a change in one of them needs
    // the longer command, which also repeats the size. Turning a portrait A4 page with layout 0
    // and type 4 sends 29700, 21000, true, 0, 4.
    if (next.landscape != shown.landscape || next.layout != shown.layout ||
        next.number_type != shown.number_type)
        return {
            "page.orientation",
            {fmt::format("{}", next.width), fmt::format("{}", next.height), next.landscape ? "true" : "false",
             fmt::format("{}", next.layout), fmt::format("{}", next.number_type)}};
    return {"page.size", {fmt::format("{}", next.width), fmt::format("{}", next.height)}};
}

void sync_pending_page(std::optional<PendingPage>& page, const std::optional<std::string>& size_text,
                       const std::optional<std::string>& page_text) {
    if (!page) return;
    // The same texts as at the basis mean that nothing new was reported, so the requests go on
    // waiting.
    if (size_text == page->basis_size && page_text == page->basis_page) return;
    const auto current = parse_page_state(size_text, page_text);
    if (current) {
        // The search runs from the oldest request, so of two equal requests the earlier one counts
        // as reached and the later one stays pending.
        const auto reached =
            std::find_if(page->pending.begin(), page->pending.end(), [&](const PageState& p) {
                return p.landscape == current->landscape && p.layout == current->layout &&
                       p.number_type == current->number_type && within_two(p.width, current->width) &&
                       within_two(p.height, current->height);
            });
        // A match on the newest request leaves nothing to wait for and falls through to the reset.
        // With A4 and then A5 pending, a report of A4 drops the first and keeps A5.
        if (reached != page->pending.end() && reached + 1 != page->pending.end()) {
            page->pending.erase(page->pending.begin(), reached + 1);
            // The basis moves to the report just used. Otherwise the next call with the same texts
            // would judge it again, match none of the remaining requests and drop them.
            page->basis_size = size_text;
            page->basis_page = page_text;
            return;
        }
    }
    page.reset();
}

}  // namespace vorn_doc::props
