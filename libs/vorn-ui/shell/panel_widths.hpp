#pragma once
// How the side panels share the window's width with the page: each panel's stored (or default) width held
// within its minimum and 45 % of the window, 360 px kept free for the page, and the right panel giving way
// first when the window is too narrow for both.
#include <cstdint>
#include <optional>

namespace vorn_ui::shell::panel {

enum class PanelSide : std::uint8_t { Left = 0, Right = 1 };

inline constexpr float kLeftDefault = 220, kLeftMin = 160;
inline constexpr float kRightDefault = 320, kRightMin = 280;
inline constexpr float kMaxShare = 0.45f;
inline constexpr float kPageKeeps = 360;

// The width held within [minimum, max(0.45 × window, minimum)].
float clamp_width(PanelSide side, float width, float window_width);

struct PanelWidth {
    float width = 0;
    bool shown = false;
    bool operator==(const PanelWidth&) const = default;
};
struct PanelLayout {
    PanelWidth left, right;
    bool operator==(const PanelLayout&) const = default;
};

// Both panels' widths for one frame. A panel without a view, or one the rules hide, keeps its clamped width
// (so it slides closed at that width) and is not shown.
PanelLayout panel_layout(float window_width, std::optional<float> stored_left,
                         std::optional<float> stored_right, bool has_left, bool has_right);

// The width an edge drag gives: the pointer's travel since the drag's first move widens the left panel to the
// right and the right panel to the left; clamped as above.
float dragged_width(PanelSide side, float start_width, float start_x, float x, float window_width);

}  // namespace vorn_ui::shell::panel
