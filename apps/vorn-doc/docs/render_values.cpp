/*
 * Turns the office state into the title, tab items, status texts and banners that the window
 * shows, and leaves that state unchanged. The active id may name a document tab or an open still
 * loading, so the status text tries the document first and then `shown_open`, which the
 * placeholder title uses too. The notice functions return nothing when there is no banner to draw.
 */
#include "vorn-doc/docs/render_values.hpp"

#include <charconv>

#include "vorn-base/contract.hpp"
#include "vorn-office/close/close_flow.hpp"

namespace vorn_doc::docs {

namespace {

using vorn_widgets::feedback::MessageKind;
using vorn_widgets::navigation::editor_tabs::EditorTab;

// Changes ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 characters,
// pass through.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Null without an active id, and also when that id is not among the tabs, as when it names an open
// still loading.
const vorn_office::DocumentTab* active_document(const vorn_office::OfficeState& office) {
    return office.active_tab ? vorn_office::find_tab(office, *office.active_tab) : nullptr;
}

}  // namespace

QString window_title(const vorn_office::OfficeState& office) {
    if (office.active_tab)
        if (const auto* tab = vorn_office::find_tab(office, *office.active_tab))
            return QString::fromStdString(tab->display_name);
    return QStringLiteral("VornDoc");
}

std::vector<EditorTab> tab_items(const vorn_office::OfficeState& office) {
    std::vector<EditorTab> items;
    for (const auto& tab : office.tabs)
        items.push_back({.id = std::to_string(tab.id),
                         .title = tab.display_name,
                         .dirty = !vorn_office::close::looks_saved(tab)});
    for (const auto& open : office.pending_opens)
        items.push_back({.id = std::to_string(open.tab_id),
                         .title = open.display_name,
                         .icon = vorn_widgets::primitives::IconName::LoaderCircle});
    return items;
}

std::uint64_t parse_tab_key(std::string_view key) {
    std::uint64_t id = 0;
    // Parsing "1x" succeeds with 1 and leaves `end` on the x, so the comparison with the end of
    // the key is what refuses it. A value past 64 bits comes back as an error.
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
    if (key.empty() || error != std::errc() || end != key.data() + key.size())
        vorn::contract_stop("tab ids are numbers");
    return id;
}

std::optional<vorn_office::PendingOpen> shown_open(const vorn_office::OfficeState& office) {
    if (office.pending_opens.empty() || active_document(office)) return std::nullopt;
    // An empty `active_tab` equals no id, so the loop then finds nothing and the first open is
    // shown; the list is known not to be empty here.
    for (const auto& open : office.pending_opens)
        if (office.active_tab == open.tab_id) return open;
    return office.pending_opens.front();
}

QString state_text(const vorn_office::OfficeState& office) {
    if (const auto* tab = active_document(office))
        return vorn_office::office_text(vorn_office::tab_state_label(*tab));
    if (auto open = shown_open(office))
        return vorn_office::office_text("office.loading", {{"name", open->display_name}});
    return {};
}

QString empty_title(const vorn_office::OfficeState& office) {
    if (auto open = shown_open(office))
        return vorn_office::office_text("office.loading", {{"name", open->display_name}});
    return vorn_office::office_text("command.blocked.no_document");
}

namespace {
// Before the first key: the file cannot be saved, and Save As is the way out.
std::optional<Notice> read_only_notice(const vorn_office::DocumentTab& tab) {
    using vorn_files::save::WriteAccess;
    if (tab.session.status() != vorn_files::session::SessionStatus::ReadOnly) return std::nullopt;
    // A known holder goes before the access value, so the banner names who holds the file even if
    // its folder is read-only too.
    if (tab.held_by)
        return Notice{"office-read-only",
                      vorn_office::office_text("office.read_only.held",
                                               {{"name", tab.display_name}, {"holder", *tab.held_by}}),
                      MessageKind::Warning};
    // Every access value other than FolderReadOnly gets the file wording.
    const std::string_view key =
        tab.access == WriteAccess::FolderReadOnly ? "office.read_only.folder" : "office.read_only.file";
    return Notice{"office-read-only", vorn_office::office_text(key, {{"name", tab.display_name}}),
                  MessageKind::Warning};
}
}  // namespace

std::optional<Notice> open_mode_notice(const vorn_office::DocumentTab& tab,
                                       const std::vector<std::string>& formats) {
    std::string_view key;
    // Only a plain open gets as far as the read-only check: a read-only document with macros shows
    // the macro banner alone. The other cases each set `key` before the notice is built.
    switch (tab.open_mode) {
        case vorn_office::OpenMode::Macros:
            key = "office.risk";
            break;
        case vorn_office::OpenMode::Signed:
            key = "office.signed";
            break;
        case vorn_office::OpenMode::Repaired:
            key = "office.repaired";
            break;
        case vorn_office::OpenMode::Plain:
            return read_only_notice(tab);
    }
    // The formats "docx" and "odt" become "DOCX/ODT"; a third is left out, and an empty list gives
    // an empty text.
    std::string named;
    for (std::size_t i = 0; i < formats.size() && i < 2; ++i) named += (i ? "/" : "") + upper(formats[i]);
    return Notice{"office-risk",
                  vorn_office::office_text(key, {{"name", tab.display_name}, {"formats", named}}),
                  MessageKind::Warning};
}

std::optional<Notice> fonts_notice(const std::vector<std::string>& missing) {
    if (missing.empty()) return std::nullopt;
    std::string names;
    for (const auto& font : missing) names += (names.empty() ? "" : ", ") + font;
    return Notice{"doc-fonts", vorn_office::office_text("doc.fonts.missing", {{"fonts", names}}),
                  MessageKind::Warning};
}

}  // namespace vorn_doc::docs
