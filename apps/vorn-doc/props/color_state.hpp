#pragma once
// A colour command's state as the pane's colour controls show it: nothing and any text that is not an
// unsigned 32-bit decimal (one optional "+", digits only) read as the automatic colour, the mixed marker as
// mixed, else the RGB number ("16711680" is red, "-1" is automatic).
#include <string_view>

#include "vorn-office/panel/color_field.hpp"
#include "vorn-office/panel/command_state.hpp"

namespace vorn_doc::props {

vorn_office::panel::ColorValue read_color_state(const vorn_office::panel::CommandState& state,
                                                std::string_view automatic_key);

}  // namespace vorn_doc::props
