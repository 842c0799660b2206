#pragma once
// Switching tabs from the keyboard: Ctrl+Tab brings the next tab of the strip forward, Ctrl+Shift+Tab the
// previous one, both wrapping at the strip's ends. The window answers the two actions through the strip's
// own choice, so a key and a click take the same way.
//
//   bind_tab_keys();                                   // once, with the other key bindings
//   neighbour_tab(office, true);                       // the id Ctrl+Tab would bring forward
#include <cstdint>
#include <optional>
#include <string_view>

#include "vorn-office/lib/office_state.hpp"

namespace vorn_doc::docs {

inline constexpr std::string_view kNextTab = "office::NextTab";
inline constexpr std::string_view kPreviousTab = "office::PreviousTab";

// Declares the two actions and binds "ctrl-tab" and "ctrl-shift-tab" in the context "office".
void bind_tab_keys();

// The tab after (forward) or before the active one in strip order, wrapping; without an active tab the
// first (forward) or last. None when no other tab could come forward.
std::optional<std::uint64_t> neighbour_tab(const vorn_office::OfficeState& office, bool forward);

}  // namespace vorn_doc::docs
