/*
 * Turns a command's state text into the value a colour control shows, with the automatic key as
 * the fallback for unreadable text.
 */
#include "vorn-doc/props/color_state.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <variant>

namespace vorn_doc::props {

namespace panel = vorn_office::panel;

panel::ColorValue read_color_state(const panel::CommandState& state, std::string_view automatic_key) {
    const panel::ColorValue automatic = panel::ColorKey{std::string(automatic_key)};
    if (!state) return automatic;
    if (panel::state_kind(state) == panel::StateKind::Mixed) return panel::ColorMixed{};
    std::string_view text = *state;
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return automatic;
    std::uint32_t rgb = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rgb);
    // Digits alone can still overflow: "4294967296" passes the check above, but from_chars reports
    // it as out of range.
    if (error != std::errc{} || end != text.data() + text.size()) return automatic;
    return rgb;
}

}  // namespace vorn_doc::props
