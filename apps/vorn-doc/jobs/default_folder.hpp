#pragma once
// Where export and Save As start their file panel: beside the tab's file, else in the user's documents
// folder as the desktop's user-folder settings name it ($XDG_CONFIG_HOME/user-dirs.dirs).
#include <filesystem>
#include <optional>
#include <string_view>

#include "vorn-office/lib/office_state.hpp"

namespace vorn_doc::jobs {

// None when the tab has no file and no documents folder is configured; never fails.
std::optional<std::filesystem::path> default_folder(const vorn_office::DocumentTab& tab);

// The XDG_DOCUMENTS_DIR line of a user-dirs.dirs text, "$HOME/" expanded against `home`; none without one.
std::optional<std::filesystem::path> documents_folder_of(std::string_view user_dirs,
                                                         const std::filesystem::path& home);

}  // namespace vorn_doc::jobs
