#pragma once
// The file:// URL of a path, as every document request carries it. The path is not made absolute or
// resolved; callers pass absolute paths.
#include <filesystem>
#include <string>

namespace vorn_ipc {

// Invalid UTF-8 in the path becomes U+FFFD; every byte other than A-Z a-z 0-9 - . / : _ ~ is %XX.
std::string file_url(const std::filesystem::path& path);

}  // namespace vorn_ipc
