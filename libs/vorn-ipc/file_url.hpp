#pragma once
// The file:// URL of a path, as every document request carries it. The path is not made absolute or
// resolved; callers pass absolute paths.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorn_ipc {

// Invalid UTF-8 in the path becomes U+FFFD; every byte other than A-Z a-z 0-9 - . / : _ ~ is %XX.
std::string file_url(const std::filesystem::path& path);

// The path a local file URL names ("file://", optionally "localhost", an absolute path with %XX escapes);
// none for any other URL.
std::optional<std::string> file_url_to_path(std::string_view url);

}  // namespace vorn_ipc
