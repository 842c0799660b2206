#pragma once
// An Omarchy theme's colors.toml read as flat `name = "#rrggbb"` lines, and the complete kit palette built
// from it, every text colour searched for a readable variant and checked for contrast.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_ui::theme::omarchy::colors {

using vorn_widgets::theme::Hsla;
using vorn_widgets::theme::Palette;

struct OmarchyColors {
    Hsla background, foreground, bright_foreground, selection;
    std::optional<Hsla> accent, red, green, yellow, blue, magenta, cyan;
    std::optional<Hsla> bright_red, bright_green, bright_yellow, bright_blue, bright_magenta, bright_cyan;
    std::optional<Hsla> orange;
    bool dark = false;
};

// The colour of the first name in `names` whose value is not empty; none when no name has one. A value other
// than "#rrggbb" fails with "key '{}'" over "'{}' is not #rrggbb".
vorn::Result<std::optional<Hsla>> read_colour(const std::map<std::string, std::string>& values,
                                              std::span<const std::string_view> names);

// The colours of a colors.toml text; `light_mode` tells whether the theme's light.mode marker exists.
vorn::Result<OmarchyColors> parse_omarchy_colors(std::string_view text, bool light_mode);

// The first of mix(start, via, k/20) for k = 0..20, then mix(via, toward, k/20) for k = 1..20, whose contrast
// with every background reaches `minimum`; `toward` when none does.
Hsla colour_math(Hsla start, std::span<const Hsla> backgrounds, Hsla via, Hsla toward, float minimum);

// Each of the eight chart inputs made readable on `bg` at 3 via the readable foreground `fg`.
std::array<Hsla, 8> chart_hues(const std::array<Hsla, 8>& inputs, Hsla fg, Hsla extreme, Hsla bg);

struct OmarchyPalette {
    Palette palette;
    std::vector<std::string> lacking;  // in the order red, green, yellow, blue, magenta, cyan, accent
};

// The palette, or the first failed contrast check: "{} on {} reads {}:1, needs {}:1".
vorn::Result<OmarchyPalette> omarchy_palette(const OmarchyColors& colors);

}  // namespace vorn_ui::theme::omarchy::colors
