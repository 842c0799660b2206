#pragma once
// The page format as the pane reads it from the pushed states ".uno:AttributePageSize" ("21000 x 29700")
// and ".uno:AttributePage" ("false,0,4"), the paper table, and the page changes asked for and not yet
// reported. The engine may round a page size it was given, so a report within 2 hmm of a request counts
// as that request reached.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-doc/props/pairs.hpp"
#include "vorn-lok/commands.hpp"

namespace vorn_doc::props {

struct PageState {
    std::int32_t width = 0;  // hmm
    std::int32_t height = 0;
    std::int32_t layout = 0;       // the page layout code, 0 to 3
    std::int32_t number_type = 0;  // the page numbering type, 0 to 99
    bool landscape = false;
    bool operator==(const PageState&) const = default;
};

// A paper's portrait sides in hmm.
struct Paper {
    std::string_view name;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

inline constexpr std::array<Paper, 6> kPapers{{{"A3", 29700, 42000},
                                               {"A4", 21000, 29700},
                                               {"A5", 14800, 21000},
                                               {"B5", 17600, 25000},
                                               {"Letter", 21590, 27940},
                                               {"Legal", 21590, 35560}}};

// Two sides split at the first " x ", each trimmed of white space (".uno:AttributePageSize", ".uno:Size").
std::optional<Pair> parse_size(std::string_view text);

// Both page texts read; nothing when either is missing or unreadable.
std::optional<PageState> parse_page_state(const std::optional<std::string>& size_text,
                                          const std::optional<std::string>& page_text);

// The first paper of the table whose sides are each within 2 hmm of the page's smaller and larger side,
// whatever the orientation.
const Paper* matching_paper(const PageState& page);

// The paper of that name; a name outside the table stops the program ("an offered paper").
const Paper& offered_paper(std::string_view name);

// The shown page turned: landscape has the larger side as its width, portrait as its height.
PageState oriented(const PageState& shown, bool landscape);

// The shown page on another paper, in the shown orientation.
PageState on_paper(const PageState& shown, const Paper& paper);

// The command that asks for `next` where `shown` is: "page.orientation" when the landscape flag, layout or
// number type changes, else "page.size".
vorn_lok::commands::CommandCall page_command(const PageState& shown, const PageState& next);

struct PendingPage {
    std::vector<PageState> pending;  // oldest first
    std::optional<std::string> basis_size;
    std::optional<std::string> basis_page;
};

// Brings the pending page up to the texts now pushed; drops it once the newest request is reached, the
// report matches none, or the page became unreadable. Unchanged texts keep it as it is.
void sync_pending_page(std::optional<PendingPage>& page, const std::optional<std::string>& size_text,
                       const std::optional<std::string>& page_text);

}  // namespace vorn_doc::props
