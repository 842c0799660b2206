#pragma once
// An app's static office configuration: what it saves, what the Save As refusal names, and which
// extensions mark a macro-enabled file.
#include <optional>
#include <string_view>
#include <vector>

namespace vorn_office::files {

struct OfficeFormats {
    std::vector<std::string_view> save_formats;   // by extension, in menu order
    std::vector<std::string_view> named_formats;  // listed by the Save As format error
    // Absent: the app has no macro-bearing formats and the scan never reads a file.
    std::optional<std::vector<std::string_view>> macro_extensions;
};

// The word processor's formats.
const OfficeFormats& doc_formats();

}  // namespace vorn_office::files
