/*
 * Most of these functions turn a window action into a command or input on a tab's view and return
 * once it is queued, so only a refusal by the view itself can be handled here. The dialog observer
 * touches no view: it compares the window's state with its last snapshot and counts the
 * differences.
 */
#include "vorn-office/callbacks/window_callbacks.hpp"

#include <array>
#include <string>

#include "vorn-office/lib/toasts.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::callbacks {

namespace log = vorn_platform::logging;

namespace {
constexpr std::string_view kMenuTarget = "vorn_doc::menu";
// Indexed by the value of ClipboardEntry, so the order must match the enum's.
constexpr std::array<std::string_view, 3> kEntryNames = {"Cut", "Copy", "Paste"};
}  // namespace

void comparison_result(OfficeHost& host, const ComparedCopy& copy, RightPane& pane) {
    DocumentTab* tab = find_tab(host.office(), copy.tab_id);
    if (!tab) return;
    tab->display_name = office_text("doc.compare.name", {{"name", copy.compared_name}}).toStdString();
    const std::array<std::string, 2> args = {copy.file_url, "true"};
    // Success means only that the view accepted the command; a blank URL, for one, is refused at
    // once.
    if (auto queued = tab->view->run_command("doc.compare", args); !queued) {
        show_engine_error_toast(host, queued.error().message);
        host.office_changed();  // the new name shows
        return;
    }
    pane = RightPane::Review;
    host.office_changed();
}

void insert_merge_field(vorn_lok::view::LokView& view, std::string_view field) {
    view.type_text("«" + std::string(field) + "»");
}

void run_clipboard_entry(OfficeHost& host, ClipboardEntry entry) {
    DocumentTab* tab = active_tab(host.office());
    if (!tab || !tab->view) {
        log::warn(kMenuTarget, "doc: {} with no document", kEntryNames[static_cast<std::size_t>(entry)]);
        return;
    }
    switch (entry) {
        case ClipboardEntry::Cut:
            // The flag makes the copy a cut, which counts as an editing input; a plain copy is
            // queued without raising that number.
            return tab->view->copy(true);
        case ClipboardEntry::Copy:
            return tab->view->copy(false);
        case ClipboardEntry::Paste:
            return tab->view->paste();
    }
}

void observe_dialogs(DialogReads& reads, std::uint8_t own_dialog, const dialogs::OfficeDialog& office,
                     std::optional<std::uint64_t> active_tab) {
    const std::optional<std::uint8_t> own =
        own_dialog == kNoOwnDialog ? std::nullopt : std::optional<std::uint8_t>(own_dialog);
    // Alternative 0 is the empty slot and maps to no value, as kNoOwnDialog does above.
    const std::optional<std::size_t> variant =
        office.index() == 0 ? std::nullopt : std::optional<std::size_t>(office.index());
    // From fresh reads, active tab 4 without dialogs gives generation 1, the same call again keeps
    // 1, and active tab 5 gives 2.
    if (own == reads.own_dialog && variant == reads.office_dialog && active_tab == reads.active_tab) return;
    reads.own_dialog = own;
    reads.office_dialog = variant;
    reads.active_tab = active_tab;
    reads.generation += 1;
}

}  // namespace vorn_office::callbacks
