#pragma once
// Which file format a save writes: the extension of the file name decides it, there is no separate picker.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vorn-base/error.hpp"

namespace vorn_office::save {

// The save-format extension of a path: the part of its last component after the last '.', lower-cased;
// empty for a name without one (or whose only '.' leads) and for one that is not valid UTF-8.
std::string save_extension(const std::filesystem::path& path);

// The first entry of `formats` equal to the path's extension, or none.
std::optional<std::string_view> find_save_format(std::span<const std::string> formats,
                                                 const std::filesystem::path& path);

// As find_save_format; no match is the error "cannot save .{extension}".
vorn::Result<std::string_view> check_save_format(std::span<const std::string> formats,
                                                 const std::filesystem::path& path);

// The formats a format error names, as its text shows them: "docx, .odt" (the key adds the first dot).
std::string named_formats_text(std::span<const std::string> named);

// The name the save panel proposes: the display name up to its last '.', then "." and the format.
std::string suggested_save_name(std::string_view display_name, std::string_view format);

}  // namespace vorn_office::save
