#pragma once
// The file a save would write, in canonical form, also for a file that does not exist yet.
#include <filesystem>

#include "vorn-base/error.hpp"

namespace vorn_office::save {

// The canonical path (absolute, links resolved); for a missing file, its canonical folder joined with its
// name. A missing path without a file name fails with "no file name"; a bare name (no folder) keeps the
// not-found error.
vorn::Result<std::filesystem::path> canonical_target(const std::filesystem::path& path);

}  // namespace vorn_office::save
