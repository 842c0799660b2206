#pragma once
// Whether an office file holds macros, read from the file alone (the engine is never asked). Reads only the
// names in a zip central directory, the 128-byte directory slots of a compound file, or the elements of flat
// ODF XML; nothing is decompressed. Reports damage, never repairs it.
#include <filesystem>
#include <string_view>

#include "vorn-base/error.hpp"
#include "vorn-office/lib/host.hpp"

namespace vorn_office::files {

// An app without macro-enabled extensions has no macro-bearing formats: the file is not read. Damaged zips fail with InvalidData "a damaged zip directory"; malformed XML with InvalidData and the XML
// reader's text; unreadable files with the read error.
vorn::Result<bool> scan_for_macros(const OfficeFormats& formats, const std::filesystem::path& path);

// The same decision for bytes already in memory (the extension step excluded).
vorn::Result<bool> scan_bytes_for_macros(std::string_view bytes);

}  // namespace vorn_office::files
