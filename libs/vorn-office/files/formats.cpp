/*
 * Builds the word processor's format table once, on first use, and hands out the same constant
 * object.
 */
#include "vorn-office/files/formats.hpp"

namespace vorn_office::files {

const OfficeFormats& doc_formats() {
    static const OfficeFormats formats{
        {"docx", "odt", "doc", "rtf", "fodt", "txt"},
        {"docx", "odt"},
        std::vector<std::string_view>{"docm", "dotm"},
    };
    return formats;
}

}  // namespace vorn_office::files
