#pragma once
// The table section's own button kind: a fixed list of commands run in order, each on its own, so one the
// view refuses does not stop the ones after it. It reads no state and is never disabled.
#include <string_view>
#include <vector>

#include "vorn-doc/props/props.hpp"
#include "vorn-lok/commands.hpp"

namespace vorn_widgets::buttons {
class Button;
}

namespace vorn_doc::props {

vorn_widgets::buttons::Button* table_button(Props& props, std::string_view id, std::string_view label_key,
                                            std::vector<vorn_lok::commands::CommandCall> calls,
                                            QWidget* parent = nullptr);

}  // namespace vorn_doc::props
