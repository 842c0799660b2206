#pragma once
// Elevation shadows: raised widgets keep short constant lists of layers (usually one for light, one for
// dark) and turn them into box shadows in the active palette's `shadow` colour.
#include <span>
#include <vector>

#include <QPointF>

#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::theme {

class Theme;

struct ShadowLayer {
    float offset;  // vertical, pixels, positive is down
    float blur;    // pixels
    float alpha;   // 0..1
};

struct BoxShadow {
    Hsla color;
    QPointF offset;
    float blur = 0;
    float spread = 0;
    bool inset = false;
    bool operator==(const BoxShadow&) const = default;
};

// One outer shadow per layer, in order: `shadow` with the layer's alpha held to 0..1, offset (0, offset).
std::vector<BoxShadow> shadow_layers(std::span<const ShadowLayer> layers, const Theme& theme);

}  // namespace vorn_widgets::theme
