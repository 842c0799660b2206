#pragma once
// The desktop's open panel for the window's commands: one existing file or folder, chosen without blocking
// the window; the answer comes back in the window.
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "vorn-office/lib/host.hpp"

namespace vorn_office::close {

struct PanelCancelled {};
// A chosen path, cancelled, or the panel's failure text.
using PathAnswer = std::variant<std::filesystem::path, PanelCancelled, std::string>;

// The open panel: files, or folders in folder mode; it answers once, later, on the UI thread with the
// chosen paths (empty when cancelled) or a failure text. Tests replace it; an empty panel brings the
// desktop's back.
using OpenPanel = std::function<void(
    OfficeHost& host, bool folder_mode,
    std::function<void(std::variant<std::vector<std::filesystem::path>, std::string>)> answer)>;
void set_open_panel(OpenPanel panel);

// Asks for one existing path; several chosen count as the first, none as cancelled.
void ask_for_path(OfficeHost& host, bool folder_mode,
                  std::function<void(OfficeHost&, PathAnswer)> continuation);

// The continuation of the Open command: a failure toast, a cancel line, or the open of the path.
void finish_close_panel(OfficeHost& host, PathAnswer answer);
// The continuation of a new document made from a chosen file: the same toast and cancel line, and the file
// opens as an untitled work copy, so the chosen file itself is never written.
void finish_copy_panel(OfficeHost& host, PathAnswer answer);

}  // namespace vorn_office::close
