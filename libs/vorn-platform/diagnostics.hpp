#pragma once
// The diagnostics text a user sends along with a problem report: a header naming the app, its version and
// the platform, then the tail of each input file; optionally with paths, URLs and the user's names masked.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"

namespace vorn_platform::diagnostics {

inline constexpr std::uint64_t kLogTailLimit = 4'194'304;

// (file, byte limit), read in order.
using DiagnosticsInput = std::vector<std::pair<std::filesystem::path, std::uint64_t>>;

// The app folder's `vorn.log` with a limit of its size, at most 4 MiB; empty when there is no log.
vorn::Result<DiagnosticsInput> diagnostics_log(vorn::AppKind app);

// The user's full name, the author of the shared settings, USER and USERNAME (those that are set); a failure
// to read the full name or the shared settings is the call's failure.
vorn::Result<std::vector<std::string>> diagnostics_names();

// The report; with names, masked.
vorn::Result<std::string> diagnostics_report(vorn::AppKind app, const DiagnosticsInput& input,
                                             const std::optional<std::vector<std::string>>& names);

// The last `limit` bytes of the file as text, starting at a line's beginning.
vorn::Result<std::string> read_tail(const std::filesystem::path& path, std::uint64_t limit);

// Paths and URLs become "<path>", then every name (longest first) becomes "<user>" where it stands as a
// whole word; nothing is replaced inside a mask placed before.
std::string mask_report(std::string_view text, const std::vector<std::string>& names);

}  // namespace vorn_platform::diagnostics
