/*
 * Pure width arithmetic without state: each width is first clamped to its own limits, then fitted
 * into the room left beside the page. A drag passes through the same clamp, so it cannot store a
 * width outside those limits.
 */
#include "vorn-ui/shell/panel_widths.hpp"

#include <algorithm>

namespace vorn_ui::shell::panel {

float clamp_width(PanelSide side, float width, float window_width) {
    const float min = side == PanelSide::Left ? kLeftMin : kRightMin;
    // The upper bound is raised to the minimum because std::clamp needs ordered bounds. At a
    // window of 300, 0.45 gives 135, so a left panel gets 160.
    return std::clamp(width, min, std::max(kMaxShare * window_width, min));
}

PanelLayout panel_layout(float window_width, std::optional<float> stored_left,
                         std::optional<float> stored_right, bool has_left, bool has_right) {
    const float l = clamp_width(PanelSide::Left, stored_left.value_or(kLeftDefault), window_width);
    const float r = clamp_width(PanelSide::Right, stored_right.value_or(kRightDefault), window_width);
    const float room = window_width - kPageKeeps;
    PanelLayout out{{l, false}, {r, false}};
    if (has_left && has_right) {
        // The right panel shrinks first, then the left takes what remains. Window 1000 with both
        // at 400 leaves room 640: the right falls to 280, the left to 360, and both fit.
        const float r2 = std::min(r, std::max(room - l, kRightMin));
        const float l2 = std::min(l, std::max(room - r2, kLeftMin));
        if (l2 + r2 <= room) return {{l2, true}, {r2, true}};
        // Even the reduced widths do not fit, so the right panel stays hidden and the left is
        // tried alone.
        const float w = std::min(room, l);
        if (w >= kLeftMin) out.left = {w, true};
    } else if (has_left) {
        const float w = std::min(room, l);
        if (w >= kLeftMin) out.left = {w, true};
    } else if (has_right) {
        const float w = std::min(room, r);
        if (w >= kRightMin) out.right = {w, true};
    }
    return out;
}

float dragged_width(PanelSide side, float start_width, float start_x, float x, float window_width) {
    const float w = side == PanelSide::Left ? start_width + (x - start_x) : start_width + (start_x - x);
    return clamp_width(side, w, window_width);
}

}  // namespace vorn_ui::shell::panel
