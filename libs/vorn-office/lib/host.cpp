#include "vorn-office/lib/host.hpp"

namespace vorn_office {

const OfficeFormats& doc_formats() {
    static const OfficeFormats formats{
        .save_formats = {"docx", "odt", "doc", "rtf", "fodt", "txt"},
        .save_as_formats = {"docx", "odt"},
        .macro_extensions = {"docm", "dotm"},
    };
    return formats;
}

}  // namespace vorn_office
