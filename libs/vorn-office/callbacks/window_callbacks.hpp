#pragma once
// Small steps the word processor's window and its panes hand to the office layer: the end of a document
// comparison, a mail-merge field typed into the template, the context menu's clipboard entries and the
// dialog-read generation. Each runs once per trigger on the UI thread; none starts a job or waits.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-lok/view/lok_view.hpp"
#include "vorn-office/lib/host.hpp"

namespace vorn_office::callbacks {

// The window's right pane.
enum class RightPane : std::uint8_t { Properties = 0, Review = 1, MailMerge = 2 };

// What a comparison carries to the tab that holds its copy.
struct ComparedCopy {
    std::string compared_name;  // the display name of the tab that was compared
    std::string file_url;       // "file://" URL of the file chosen to compare with
    std::uint64_t tab_id = 0;   // the new tab
};
// Names the tab "{name} compared" and runs "doc.compare" on its view; shows the review pane, or the
// view's refusal as an engine error (the pane stays). A tab that has closed ends it.
void comparison_result(OfficeHost& host, const ComparedCopy& copy, RightPane& pane);

// Types «name» at the template view's caret as one typed text.
void insert_merge_field(vorn_lok::view::LokView& view, std::string_view field);

enum class ClipboardEntry : std::uint8_t { Cut, Copy, Paste };
// The context menu's entry on the active tab's view: the inputs the view's own Cut, Copy and Paste queue.
// Without an active tab it only logs the warning "doc: {} with no document".
void run_clipboard_entry(OfficeHost& host, ClipboardEntry entry);

// The window's dialogs and active tab as the dialog-read generation last saw them.
struct DialogReads {
    std::uint64_t generation = 0;
    std::optional<std::uint8_t> own_dialog;    // the window's own dialog kind
    std::optional<std::size_t> office_dialog;  // the OfficeDialog alternative, none for the empty slot
    std::optional<std::uint64_t> active_tab;
};
// The window's own dialog kind when none is open.
inline constexpr std::uint8_t kNoOwnDialog = 7;
// At each change notification of the window: raises the generation by one when the kind of either
// dialog or the active tab changed (what a dialog holds is not compared).
void observe_dialogs(DialogReads& reads, std::uint8_t own_dialog, const dialogs::OfficeDialog& office,
                     std::optional<std::uint64_t> active_tab);

}  // namespace vorn_office::callbacks
