#pragma once
// A colour command's state as the pane's colour controls show it: nothing and any text that is not an
// unsigned 32-bit decimal (one optional "+", digits only) read as the automatic colour, the mixed marker as
// mixed, else the RGB number ("16711680" is red, "-1" is automatic).
#include <string_view>

#include "vorn-office/panel/color_field.hpp"
#include "vorn-office/panel/command_state.hpp"

namespace vorn_doc::props {

// The highlight at the cursor: the ".uno:CharBackColor" state, except where that reads automatic and
// ".uno:BackColor" holds a colour (LibreOffice 7.4 pushes the highlight set by ".uno:CharBackColor" only
// under ".uno:BackColor" and keeps the first at "-1").
vorn_office::panel::CommandState highlight_state(const vorn_office::panel::CommandState& char_back,
                                                 const vorn_office::panel::CommandState& back);

vorn_office::panel::ColorValue read_color_state(const vorn_office::panel::CommandState& state,
                                                std::string_view automatic_key);

}  // namespace vorn_doc::props
