#pragma once
// The one way the program reads VORN_ variables, and the folders where the suite and each app keep their
// files. Nothing is cached: every call reads the environment and the file system afresh.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"

namespace vorn_platform::env {

// The variable's value as text (invalid UTF-8 replaced by U+FFFD); none only when it is unset.
std::optional<std::string> env_string(std::string_view name);

// "1" is true, "0" is false; unset is none; any other value is none and logs
// "env: {}={} is not 0 or 1, ignored" at warn.
std::optional<bool> env_flag(std::string_view name);

// HOME when set and not empty, else the home directory of the user's password entry.
std::optional<std::filesystem::path> home_dir();

// `VornOffice` in XDG_DATA_HOME (when absolute) or in ~/.local/share; created by nobody here.
// Fails with "no home directory".
vorn::Result<std::filesystem::path> suite_data_dir();
// The app's folder inside the suite folder ("vorn-doc" for this program); fails like suite_data_dir.
vorn::Result<std::filesystem::path> app_data_dir(vorn::AppKind app);

// VORN_OMARCHY_DIR when set (unchecked), else ~/.local/state/omarchy/current when it is a directory;
// none without a home folder.
std::optional<std::filesystem::path> omarchy_dir();

}  // namespace vorn_platform::env
