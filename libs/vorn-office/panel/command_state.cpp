/*
 * Sorts a command's state text into the kinds the widgets tell apart, and finds the `.uno:` name
 * behind a command id.
 */
#include "vorn-office/panel/command_state.hpp"

#include "vorn-base/contract.hpp"
#include "vorn-lok/commands.hpp"

namespace vorn_office::panel {

StateKind state_kind(const CommandState& state) {
    if (!state) return StateKind::None;
    if (*state == kMixed) return StateKind::Mixed;
    if (*state == "disabled") return StateKind::Disabled;
    if (*state == "true") return StateKind::On;
    // Takes "false", "True" and an empty text too, since the comparisons above are exact.
    return StateKind::Value;
}

std::string table_command_of(std::string_view id) {
    auto spec = vorn_lok::commands::find_command(id);
    if (!spec) vorn::contract_stop("a table command");
    return std::string((*spec)->uno);
}

}  // namespace vorn_office::panel
