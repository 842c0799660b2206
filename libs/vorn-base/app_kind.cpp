/*
 * Names an app kind by indexing a fixed table with the enum's value, so both tables must keep the
 * order of AppKind.
 */
#include "vorn-base/app_kind.hpp"

namespace vorn {

std::string_view display_name(AppKind kind) {
    static constexpr std::string_view names[] = {"VornDoc",  "VornTable", "VornShow", "VornPDF",
                                                 "VornMail", "VornTree",  "VornMark", "VornAgent"};
    // The mask keeps any cast value inside the eight names: 9 & 7 is 1, "VornTable".
    return names[static_cast<int>(kind) & 7];
}

std::string_view folder_name(AppKind kind) {
    static constexpr std::string_view names[] = {"vorn-doc",  "vorn-table", "vorn-show", "vorn-pdf",
                                                 "vorn-mail", "vorn-tree",  "vorn-mark", "vorn-agent"};
    return names[static_cast<int>(kind) & 7];
}

}  // namespace vorn
