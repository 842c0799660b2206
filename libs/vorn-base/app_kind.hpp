#pragma once
// The suite's apps in table order; this program is Doc.
#include <cstdint>
#include <string_view>

namespace vorn {

enum class AppKind : std::uint8_t { Doc = 0, Table, Show, Pdf, Mail, Tree, Mark, Agent };

inline constexpr AppKind kAllAppKinds[] = {AppKind::Doc,  AppKind::Table, AppKind::Show, AppKind::Pdf,
                                           AppKind::Mail, AppKind::Tree,  AppKind::Mark, AppKind::Agent};

// "VornDoc", "VornTable", ...
std::string_view display_name(AppKind kind);
// The app's data folder name: "vorn-doc", "vorn-table", ...
std::string_view folder_name(AppKind kind);

}  // namespace vorn
