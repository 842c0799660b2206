#pragma once
// What the window render derives from `Docs` before it draws: the title, the tab-strip items, the status
// texts and the document notice. Nothing here is stored; each render computes it again.
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-office/lib/office_state.hpp"
#include "vorn-widgets/feedback/message_kind.hpp"
#include "vorn-widgets/navigation/editor_tabs.hpp"

namespace vorn_doc::docs {

// The active tab's name, else "VornDoc".
QString window_title(const vorn_office::OfficeState& office);

// One item per tab in strip order, then one per open still loading (marked by the loading icon), keyed by
// the tab id as decimal text.
std::vector<vorn_widgets::navigation::editor_tabs::EditorTab> tab_items(
    const vorn_office::OfficeState& office);

// A tab-strip key back to its tab id; a key that is not a decimal number stops the program.
std::uint64_t parse_tab_key(std::string_view key);

// The open still loading that the window shows in place of a document: none while a tab is active; else
// the active open when the active id is one, else the first.
std::optional<vorn_office::PendingOpen> shown_open(const vorn_office::OfficeState& office);

// The status item "doc-state": the active tab's state label, else the shown open, else empty.
QString state_text(const vorn_office::OfficeState& office);

// The title of the placeholder shown without an active tab.
QString empty_title(const vorn_office::OfficeState& office);

// A banner of the document area: id, text and kind.
struct Notice {
    std::string id;
    QString text;
    vorn_widgets::feedback::MessageKind kind;
};

// The active tab's open-mode banner ("office-risk"); for a plain open, the read-only banner
// ("office-read-only") when no save may reach its file, else none. `formats`: the save formats, of which the
// first two are named.
std::optional<Notice> open_mode_notice(const vorn_office::DocumentTab& tab,
                                       const std::vector<std::string>& formats);

// The missing-fonts notice ("doc-fonts"); none when every font is installed.
std::optional<Notice> fonts_notice(const std::vector<std::string>& missing);

}  // namespace vorn_doc::docs
