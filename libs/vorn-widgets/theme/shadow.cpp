/*
 * Copies the theme's shadow colour once per layer and puts in the layer's own alpha, so a caller's
 * list follows whichever palette is active at the call.
 */
#include "vorn-widgets/theme/shadow.hpp"

#include <algorithm>

#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::theme {

std::vector<BoxShadow> shadow_layers(std::span<const ShadowLayer> layers, const Theme& theme) {
    std::vector<BoxShadow> out;
    out.reserve(layers.size());
    for (const ShadowLayer& l : layers) {
        Hsla c = theme.palette.shadow;
        c.a = std::clamp(l.alpha, 0.0f, 1.0f);
        out.push_back({c, QPointF(0, l.offset), l.blur, 0, false});
    }
    return out;
}

}  // namespace vorn_widgets::theme
