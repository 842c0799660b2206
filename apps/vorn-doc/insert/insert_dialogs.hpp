#pragma once
// The insert dialogs' steps on the window entity: the openers that put a dialog into the `Docs` slot, the
// submits that take it out again before they run its command through the command runner, and the checks
// that come first (a caption needs something captionable, a section break a fresh page-style name). The
// widgets that show the slot are in dialog_views.hpp. UI thread only; the section break's page-style read
// is the one step that runs as an engine job.
//
//   open_table_dialog(docs);                  // "doc-insert-table" with 2 columns and 2 rows
//   submit_ask_dialog(docs, kind, " Intro ");  // "bookmark.insert" ["Intro"]
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-doc/docs/docs.hpp"

namespace vorn_doc::insert {

// Replaces whatever the slot holds (its inputs go with it) and renders; the window's dialog widget is made
// anew even when the new dialog is of the same kind as the one it replaces.
void open_doc_dialog(docs::Docs& docs, docs::DocDialog dialog);

void open_table_dialog(docs::Docs& docs);
void open_section_dialog(docs::Docs& docs);
// A new text input holding `prefill` with the cursor at its end.
void open_ask_dialog(docs::Docs& docs, docs::AskKind kind, std::string_view prefill);
// Two empty inputs; every event of the address input renders the window again.
void open_link_dialog(docs::Docs& docs);
// Targets in the engine's order, the first selected, shown as its text ("2").
void open_reference_dialog(docs::Docs& docs, std::vector<std::string> targets);

// "Figure" with a graphic selected, else "Table" in a table, else the warning "doc.caption.none".
void insert_caption(docs::Docs& docs);
// "index.insert" with the catalog's "doc.contents.title".
void insert_contents(docs::Docs& docs);

// The i18n key of the reason the ask dialog refuses `text` (trimmed first), none when it accepts it.
std::optional<std::string_view> ask_reason(const docs::AskKind& kind, std::string_view text);
// The ask dialog's title, field label and confirm label keys.
struct AskTexts {
    std::string_view title, label, confirm;
};
AskTexts ask_texts(const docs::AskKind& kind);

// The submits: each empties the slot before its command runs, so a refused command leaves no dialog.
void submit_ask_dialog(docs::Docs& docs, const docs::AskKind& kind, std::string_view text);
void submit_link_dialog(docs::Docs& docs);
void submit_reference_dialog(docs::Docs& docs);
// Reads the page styles off the UI thread, then makes a new page style from the current one under the
// first free "doc.section.name" and starts a page that takes it.
void insert_section_break(docs::Docs& docs);
// The first "doc.section.name" from n = 2 on that no page style has, byte for byte.
std::string free_section_name(std::span<const std::string> page_styles);

// Whether the tab an answer was read for is still the active one; if not, logs "{}: tab {} left; its dialog
// is dropped".
bool tab_still_active(docs::Docs& docs, std::uint64_t tab_id);

// Every dialog's cancel and close: empties the slot and renders; nothing runs.
void close_doc_dialog(docs::Docs& docs);

// Trimmed of ASCII and Unicode white space at both ends.
std::string trimmed(std::string_view text);

}  // namespace vorn_doc::insert
