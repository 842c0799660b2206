#pragma once
// Pure colour arithmetic over HSLA values, computed in sRGB.
#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::theme {

// a mixed towards b by t: a itself for t ≤ 0, b itself for t ≥ 1, else linear in RGB and alpha.
Hsla mix(Hsla a, Hsla b, float t);
// top composited onto bottom (bottom counts as opaque); the result is opaque.
Hsla over(Hsla top, Hsla bottom);
// The WCAG 2 contrast ratio, 1 to 21, alpha ignored.
float contrast(Hsla a, Hsla b);

}  // namespace vorn_widgets::theme
