#pragma once
// Saving a tab in place. The engine writes a copy into the tab's work folder; the copy is read back and the
// file layer writes the user's file atomically after checking that nobody changed it on disk. One save per
// tab runs at a time; a save waits for the view's queued input so that what the user typed is in the file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-files/save.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-office/lib/host.hpp"
#include "vorn-office/save/text_form.hpp"

namespace vorn_office::save {

// Saved (the written path), or failed by a change on disk, the file session's refusal or an error.
using SaveOutcome = vorn_files::save::SaveResult;

// A failed outcome of kind error with the text.
SaveOutcome save_error(std::string text);

// What the export job brings back: the engine's copy and the undo history text read right after it.
struct Exported {
    std::string bytes;
    std::string undo_history;
    std::uint64_t inputs_ran = 0;  // the last input of the tab's view in the bytes
};

// The ".uno:Undo" command values, as text. Callers hold "the worker lock".
vorn::Result<std::string> read_undo_history(vorn_lok::client::EngineClient& client,
                                            const vorn_lok::client::DocHandle& handle);

// Has the engine write "save.{format}" into the work folder (it becomes the document's location), reads it
// back (in the text form, when given) and reads the undo history; the copy of a sealed tab is removed once
// read. Runs on the engine pool with the client locked.
vorn::Result<Exported> export_content(vorn_lok::client::EngineClient& client,
                                      const vorn_lok::client::DocHandle& handle,
                                      const std::filesystem::path& work_folder, std::string_view format,
                                      bool sealed, std::optional<TextForm> text_form);

// Why a sealed tab does not save in place: the engine writes no password.
inline constexpr std::string_view kSealedSaveRefused =
    "keeping the password is not available with LibreOffice 25.2; Save As writes a copy without it";

// Starts, queues or redirects a save of the tab.
void save_tab(OfficeHost& host, std::uint64_t tab_id, CloseScope scope);

// Saves the tab over a change on disk that the user chose to overwrite.
void keep_mine_save(OfficeHost& host, std::uint64_t tab_id, CloseScope scope);

// The done step of every save, Save As included.
void finish_save(OfficeHost& host, std::uint64_t tab_id, SaveOutcome outcome,
                 std::optional<std::string> undo_history, CloseScope scope);

// The toast of a refused or failed save; nothing for a saved outcome.
void report_save_failure(OfficeHost& host, std::uint64_t tab_id, const SaveOutcome& outcome);

// "office.error.save": "{name} did not save: {error}".
QString save_error_text(std::string_view name, std::string_view error);
// The same for a failure: a system call's error reads as its cause in the person's language (the detail
// goes to the log); the engine's own texts stand as they are.
QString save_error_text(std::string_view name, const vorn::Error& error);
// The catalog key of the state that refused a save, as the tab shows it.
std::string_view refusing_state_label(vorn_files::session::SessionStatus status);

// After a Save As wrote the tab's document under a new name: the tab's registry entry, open mode and name
// follow the new file.
void adopt_saved_path(OfficeHost& host, std::uint64_t tab_id, const std::filesystem::path& saved);

// The first tab whose file is the same file as the path (which need not exist yet), none, or an error.
vorn::Result<std::optional<std::uint64_t>> same_file_check(OfficeHost& host,
                                                           const std::filesystem::path& path);

namespace detail {
// The file-layer call that writes the exported bytes, on the UI thread, for a tab that is still open.
using Writer = std::function<SaveOutcome(OfficeHost&, DocumentTab&, std::string_view bytes)>;
Writer plain_writer();
Writer keep_local_writer();
// Step 1.6 of a save: marks the tab saving and spawns the export with the writer after it.
void start_save(OfficeHost& host, DocumentTab& tab, std::string_view format, CloseScope scope, Writer writer);
// Whether the document moved since the save read its content-change count.
bool edited_during_save(const DocumentTab& tab, std::uint64_t changes_at_start);
// Takes this tab's entries out of save_waits, in their order.
std::vector<TabWait> take_save_waits(OfficeState& state, std::uint64_t tab_id);
// Steps 3.5 to 3.7 of a save's continuation, shared with Save As.
void end_save(OfficeHost& host, std::uint64_t tab_id, SaveOutcome outcome, std::optional<std::string> undo,
              CloseScope scope, std::uint64_t changes_at_start, std::vector<TabWait> waits);
// True (and the wait queued) when the tab's view still has queued input or a save of the tab runs.
bool save_must_wait(OfficeHost& host, std::uint64_t tab_id, std::function<void(OfficeHost&)> again);
}  // namespace detail

}  // namespace vorn_office::save
