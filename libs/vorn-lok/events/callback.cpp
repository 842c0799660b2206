/*
 * Turns one engine event into changes of a document's entry. `document_callback` lets only the
 * listed types through, `handle` makes the payload a string and runs `apply` on the entry inside
 * `with_entry`, and `apply` holds one rule per type, with the reading of payloads left mostly to
 * `parse`. A window to close travels back as an id from `window_notice` through `apply` to
 * `handle`, because the close is posted after the entry has been let go. Waiters are woken last,
 * when the entry already shows the event.
 */
#include "vorn-lok/events/callback.hpp"

#include <LibreOfficeKit/LibreOfficeKitEnums.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-base/contract.hpp"
#include "vorn-ipc/utf8.hpp"
#include "vorn-lok/events/parse.hpp"
#include "vorn-lok/events/store.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::events {

namespace log = vorn_platform::logging;

namespace {

// Callback types by the numbers the engine sends.
enum Type : int {
    kInvalidateTiles = LOK_CALLBACK_INVALIDATE_TILES,
    kVisibleCursor = LOK_CALLBACK_INVALIDATE_VISIBLE_CURSOR,
    kTextSelection = LOK_CALLBACK_TEXT_SELECTION,
    kCursorVisible = LOK_CALLBACK_CURSOR_VISIBLE,
    kGraphicSelection = LOK_CALLBACK_GRAPHIC_SELECTION,
    kStateChanged = LOK_CALLBACK_STATE_CHANGED,
    kSearchNotFound = LOK_CALLBACK_SEARCH_NOT_FOUND,
    kDocumentSizeChanged = LOK_CALLBACK_DOCUMENT_SIZE_CHANGED,
    kSetPart = LOK_CALLBACK_SET_PART,
    kSearchResultSelection = LOK_CALLBACK_SEARCH_RESULT_SELECTION,
    kUnoCommandResult = LOK_CALLBACK_UNO_COMMAND_RESULT,
    kContextChanged = LOK_CALLBACK_CONTEXT_CHANGED,
    kCellCursor = LOK_CALLBACK_CELL_CURSOR,
    kMousePointer = LOK_CALLBACK_MOUSE_POINTER,
    kCellFormula = LOK_CALLBACK_CELL_FORMULA,
    kContextMenu = LOK_CALLBACK_CONTEXT_MENU,
    kRedlineTableSizeChanged = LOK_CALLBACK_REDLINE_TABLE_SIZE_CHANGED,
    kRedlineTableEntryModified = LOK_CALLBACK_REDLINE_TABLE_ENTRY_MODIFIED,
    kComment = LOK_CALLBACK_COMMENT,
    kInvalidateHeader = LOK_CALLBACK_INVALIDATE_HEADER,
    kCellAddress = LOK_CALLBACK_CELL_ADDRESS,
    kRulerUpdate = LOK_CALLBACK_RULER_UPDATE,
    kWindow = LOK_CALLBACK_WINDOW,
    kTableSelected = LOK_CALLBACK_TABLE_SELECTED,
    kReferenceMarks = LOK_CALLBACK_REFERENCE_MARKS,
    kJsDialog = LOK_CALLBACK_JSDIALOG,
    kCalcFunctionList = LOK_CALLBACK_CALC_FUNCTION_LIST,
    kInvalidateSheetGeometry = LOK_CALLBACK_INVALIDATE_SHEET_GEOMETRY,
    // From here on the values are plain numbers instead of names from the LibreOfficeKit header,
    // so the compiler cannot notice if one differs from what the engine sends.
    kFontsMissing = 57,
    kA11yFocusChanged = 62,
    kA11yCaretChanged = 63,
    kA11yTextSelectionChanged = 64,
    kA11yFocusedCellChanged = 67,
    kA11yEditingInSelectionState = 68,
    kA11ySelectionChanged = 69,
    kTooltip = 71,
};

// The gate before any work: a type not listed here is neither counted nor does it wake a waiter.
// Keep the list equal to the cases of `apply`. A type added only there would never reach its rule,
// and one added only here would be counted and wake waiters without changing anything else.
bool handled(int type) {
    switch (type) {
        case kInvalidateTiles:
        case kVisibleCursor:
        case kTextSelection:
        case kCursorVisible:
        case kGraphicSelection:
        case kStateChanged:
        case kSearchNotFound:
        case kDocumentSizeChanged:
        case kSetPart:
        case kSearchResultSelection:
        case kUnoCommandResult:
        case kContextChanged:
        case kCellCursor:
        case kMousePointer:
        case kCellFormula:
        case kContextMenu:
        case kRedlineTableSizeChanged:
        case kRedlineTableEntryModified:
        case kComment:
        case kInvalidateHeader:
        case kCellAddress:
        case kRulerUpdate:
        case kWindow:
        case kTableSelected:
        case kReferenceMarks:
        case kJsDialog:
        case kCalcFunctionList:
        case kInvalidateSheetGeometry:
        case kFontsMissing:
        case kA11yFocusChanged:
        case kA11yCaretChanged:
        case kA11yTextSelectionChanged:
        case kA11yFocusedCellChanged:
        case kA11yEditingInSelectionState:
        case kA11ySelectionChanged:
        case kTooltip:
            return true;
        default:
            return false;
    }
}

// A window that opened is closed once per id; a title change is remembered for it. Gives the id to close.
std::optional<std::uint32_t> window_notice(DocEntry& e, std::string_view payload, parse::WindowForm form) {
    auto read = parse::read_window_notice(payload, form);
    if (!read) return std::nullopt;
    if (read->kind == WindowNotice::Kind::TitleChanged) {
        // The title is kept whether or not the window has been seen opening, so a title that comes
        // first can still name the window later.
        e.window_titles[read->id] = read->title.value_or("");
        return std::nullopt;
    }
    // Both payload forms share this set. An id announced as a window and again as a dialog, or by
    // repeated updates of one dialog, gets a single close, log line and `closed_dialogs` entry.
    if (!e.closed_windows.insert(read->id).second) return std::nullopt;
    std::string title;
    // The notice's own title wins, then the remembered one. With neither, id 7 is reported as
    // "window 7".
    if (read->title) {
        title = *read->title;
    } else if (auto known = e.window_titles.find(read->id); known != e.window_titles.end()) {
        title = known->second;
    } else {
        title = fmt::format("window {}", read->id);
    }
    log::warn(kTarget, "lok: closed kernel dialog {} ({})", read->id, title);
    e.state.closed_dialogs.push_back(std::move(title));
    return read->id;
}

// The last return covers whatever is not tested above it, so a further alternative of the popup
// type would be logged as an entry notice until it gets its own line.
std::string_view popup_name(const client::CellPopup& popup) {
    if (std::holds_alternative<client::FilterMenu>(popup)) return "a filter menu";
    if (std::holds_alternative<client::ChoiceList>(popup)) return "a choice list";
    return "an entry notice";
}

// One event's rule. Gives the window to close after the lock is released.
std::optional<std::uint32_t> apply(int type, const std::string& payload, DocEntry& e) {
    DocState& s = e.state;
    switch (type) {
        case kInvalidateTiles:
            // Counted before the payload is read, so an unreadable rectangle still counts as a
            // repaint. It then sets `invalidate_all`, which widens the repaint instead of losing
            // it.
            ++s.invalidations;
            if (auto rect = parse::read_payload_rect("invalidation", payload, s.notices))
                s.invalid_rects.push_back(*rect);
            else
                s.invalidate_all = true;
            break;
        case kVisibleCursor:
            // An unreadable rectangle clears the old cursor as well as adding a notice, so no
            // outdated position stays behind. The graphic selection and the cell cursor follow the
            // same rule.
            s.cursor = parse::read_payload_rect("cursor", payload, s.notices);
            break;
        case kTextSelection: {
            // Readable rectangles replace the selection even when other pieces of the payload
            // fail; each failed piece gets its own notice.
            auto selection = read_text_selection(payload);
            s.selection = std::move(selection.rects);
            for (const auto& piece : selection.unreadable)
                add_notice(s.notices, make_notice("an unreadable selection: {}", piece));
            break;
        }
        case kCursorVisible:
            s.cursor_visible = payload == "true";
            break;
        case kGraphicSelection:
            s.graphic_selection = parse::read_payload_rect("graphic selection", payload, s.notices);
            // This is a plain text search, so the single space after the colon matters. Without a
            // readable rectangle crop mode is off, whatever the payload says.
            s.crop_mode = s.graphic_selection && payload.find("\"isCropMode\": true") != std::string::npos;
            break;
        case kStateChanged:
            if (auto change = parse::read_state_change(payload)) {
                // The state is copied here because the change itself is moved into `state_changes`
                // at the end of this block.
                e.command_states[change->command] = change->state;
                // A count that starts with "Selected: " covers only the selection. Skipping it
                // keeps the last count of the whole document available while something is
                // selected.
                if (change->command == ".uno:StateWordCount" && !change->state.starts_with("Selected: "))
                    e.document_word_count = change->state;
                // Removing the older entry first leaves one entry per command, placed by its
                // latest change: reports for A, B and A again end as B, A. This must run before
                // the move below, since the comparison reads `change->command`.
                std::erase_if(s.state_changes, [&](const auto& c) { return c.command == change->command; });
                s.state_changes.push_back(std::move(*change));
            }
            break;
        case kSearchNotFound:
            // A search without a hit counts as an answer too, with no rectangles. An unreadable
            // result, in contrast, leaves both the count and the earlier rectangles as they were.
            ++s.search_events;
            s.search_rects.clear();
            break;
        case kDocumentSizeChanged:
            // A size change counts as a part change as well, but not the other way round: one size
            // event and one part event give `part_changes` 2 and `size_changes` 1.
            ++s.part_changes;
            ++s.size_changes;
            break;
        case kSetPart:
            ++s.part_changes;
            break;
        case kSearchResultSelection:
            if (auto hits = parse::read_search_hits(payload)) {
                ++s.search_events;
                s.search_rects = std::move(*hits);
            } else {
                add_notice(s.notices, make_notice("an unreadable search result: {}", payload));
            }
            break;
        case kUnoCommandResult:
            // An unreadable result clears `last_result`, so the answer to an earlier command
            // cannot be taken for this one.
            e.last_result = parse::read_command_result(payload);
            break;
        case kContextChanged: {
            std::string context = parse::read_context(payload);
            // Must compare before `e.context` is overwritten. Going from "Graphic" to a context
            // outside the object list records the time; going from "Graphic" to "Draw" does not.
            if (parse::is_object_context(e.context) && !parse::is_object_context(context))
                e.object_tools_left = std::chrono::steady_clock::now();
            e.context = std::move(context);
            break;
        }
        case kCellCursor:
            s.cell_cursor = parse::read_payload_rect("cell cursor", payload, s.notices);
            break;
        case kMousePointer:
            s.mouse_pointer = payload;
            break;
        case kCellFormula:
            s.cell_formula = payload;
            break;
        case kContextMenu:
            // The state record carries "no menu" as the empty text, so an empty payload is no menu here too.
            if (payload.empty())
                s.context_menu.reset();
            else
                s.context_menu = payload;
            break;
        case kRedlineTableSizeChanged:
        case kRedlineTableEntryModified:
        case kComment:
            ++s.review_changes;
            break;
        case kInvalidateHeader:
        case kInvalidateSheetGeometry:
            ++s.geometry_changes;
            break;
        case kCellAddress:
            s.cell_address = payload;
            break;
        case kRulerUpdate:
            s.ruler = parse::read_tab_stops(payload);
            break;
        case kWindow:
            return window_notice(e, payload, parse::WindowForm::Window);
        case kTableSelected:
            // The outer test is only about readability. A readable report of no table holds an
            // empty optional and clears `s.table`, while an unreadable one keeps the old table and
            // adds a notice.
            if (auto table = parse::read_table_selection(payload))
                s.table = std::move(*table);
            else
                add_notice(s.notices, make_notice("an unreadable table: {}", payload));
            break;
        case kReferenceMarks:
            if (auto marks = parse::read_marks(payload))
                s.reference_marks = std::move(*marks);
            else
                add_notice(s.notices, make_notice("unreadable marks: {}", payload));
            break;
        case kJsDialog:
            // This channel carries several kinds of message. Formula bar text is tried first and
            // ends the case; other payloads go on to the dialog reader, which ignores those that
            // announce no dialog.
            if (auto text = parse::read_formula_bar_text(payload)) {
                s.edit_text = std::move(*text);
                break;
            }
            return window_notice(e, payload, parse::WindowForm::Dialog);
        case kCalcFunctionList:
            if (auto functions = parse::read_functions(payload)) {
                s.functions = std::move(*functions);
                // An empty list also ends the usage hint, so the hint does not outlast the
                // function list it came with.
                if (s.functions.empty()) s.formula_usage.clear();
            } else {
                add_notice(s.notices, make_notice("unreadable functions: {}", payload));
            }
            break;
        case kFontsMissing:
            if (auto fonts = parse::read_missing_fonts(payload))
                s.missing_fonts = std::move(*fonts);
            else
                add_notice(s.notices, make_notice("an unreadable font list: {}", payload));
            break;
        case kA11yFocusChanged:
        case kA11yCaretChanged:
        case kA11yTextSelectionChanged:
        case kA11yFocusedCellChanged:
        case kA11yEditingInSelectionState:
        case kA11ySelectionChanged:
            parse::apply_a11y_payload(type, payload, s);
            break;
        case kTooltip:
            // Two kinds of payload share this type, so each reader is tried in turn. One that
            // neither accepts changes nothing here and adds no notice, though `handle` still
            // counts the event.
            if (auto usage = parse::read_formula_usage(payload)) {
                s.formula_usage = std::move(*usage);
            } else if (auto popup = parse::read_cell_popup(payload)) {
                // The counter tells two equal popups in a row apart, which `s.prompt` alone could
                // not.
                ++s.prompts;
                log::info(kTarget, "lok: the kernel asks for {}", popup_name(*popup));
                s.prompt = std::move(*popup);
            }
            break;
    }
    return std::nullopt;
}

// The registration must stay alive for the whole call, as its store is used up to the last line.
void handle(int type, const char* payload, const Registration& registration) {
    // A null payload becomes an empty text, so the rules need no null check. The conversion is
    // done before the entry is taken, which keeps the lock short.
    std::string text = payload ? vorn_ipc::utf8_lossy(payload) : std::string();
    std::optional<std::uint32_t> close;
    std::uint64_t events = 0;
    std::uint64_t invalidations = 0;
    // The lambda copies out what is needed later, because the entry must not be touched once
    // `with_entry` returns. Without an entry the event ends here, with no log line, close or wake.
    bool found = registration.store->with_entry(registration.id, [&](DocEntry& e) {
        close = apply(type, text, e);
        events = ++e.state.events;
        invalidations = e.state.invalidations;
    });
    if (!found) return;
    // One key's way through the worker, beside the window's lines of the same level.
    log::trace(kTarget, "lok-worker: event {} of type {} (invalidation {})", events, type, invalidations);
    // Posted outside the lock because the engine could call back from within this call, and that
    // event would need the same entry.
    if (close) ffi::post_window(ffi::Document{registration.doc, 0}, *close, LOK_WINDOW_CLOSE);
    registration.store->wake_all();
}

}  // namespace

void document_callback(int type, const char* payload, void* data) {
    if (!handled(type) || !data) return;
    // No exception may unwind into the engine that made the call, so both handlers stop the
    // process. The second one catches what does not derive from `std::exception` and therefore has
    // no message to pass on.
    try {
        handle(type, payload, *static_cast<const Registration*>(data));
    } catch (const std::exception& e) {
        vorn::contract_stop(fmt::format("the document callback failed: {}", e.what()));
    } catch (...) {
        vorn::contract_stop("the document callback failed");
    }
}

}  // namespace vorn_lok::events
