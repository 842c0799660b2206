#pragma once
// Save As: the save panel, the checks on the chosen file (its format, another tab holding it, a conversion
// onto the tab's own file) and the write under the new name. The extension the user leaves or types in the
// panel decides the format.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "vorn-office/close/file_panel.hpp"
#include "vorn-office/lib/host.hpp"

namespace vorn_office::save {

// The panel's answer: a chosen path, cancelled, or the panel's failure text.
using PanelAnswer = close::PathAnswer;
using close::PanelCancelled;

// The desktop's save panel, opened in a folder with a suggested name; it answers once, later, on the UI
// thread. Tests replace it; an empty panel brings the desktop's back.
using SavePanel = std::function<void(OfficeHost& host, const std::filesystem::path& folder,
                                     const std::string& suggested, std::function<void(PanelAnswer)> answer)>;
void set_save_panel(SavePanel panel);
// Opens the save panel in use (the desktop's, or the one a test set) for other flows that write a file.
void open_save_panel(OfficeHost& host, const std::filesystem::path& folder, const std::string& suggested,
                     std::function<void(PanelAnswer)> answer);

// The folder the panel opens in: the tab file's folder while it is there; else the user's documents folder
// as the desktop names it, when it is there; else, as the desktop's convention has it, the home folder; none
// when even that is missing.
std::optional<std::filesystem::path> save_panel_folder(const DocumentTab& tab);

void ask_save_location(OfficeHost& host, std::uint64_t tab_id, CloseScope scope);
void save_panel_continuation(OfficeHost& host, std::uint64_t tab_id, CloseScope scope, PanelAnswer answer);
void office_save_as(OfficeHost& host, std::uint64_t tab_id, const std::filesystem::path& path,
                    CloseScope scope);
// After a save: a tab opened signed or repaired reopens the file it wrote, once nothing is pending.
void reopen_written_file(OfficeHost& host, std::uint64_t tab_id);

}  // namespace vorn_office::save
