/*
 * Blends, composites and compares colours by converting HSLA to RGB, working per channel and
 * converting back where a colour is returned. Going through RGB avoids interpolating hue around
 * the colour circle.
 */
#include "vorn-widgets/theme/color.hpp"

#include <algorithm>
#include <cmath>

namespace vorn_widgets::theme {

Hsla mix(Hsla a, Hsla b, float t) {
    // Returning the inputs at the ends spares them the rounding of a conversion there and back.
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    Rgba x = rgba_of(a), y = rgba_of(b);
    auto lerp = [t](float p, float q) { return p + (q - p) * t; };
    return hsla_of({lerp(x.r, y.r), lerp(x.g, y.g), lerp(x.b, y.b), lerp(x.a, y.a)});
}

Hsla over(Hsla top, Hsla bottom) {
    Rgba t = rgba_of(top), b = rgba_of(bottom);
    auto comp = [&](float p, float q) { return p * t.a + q * (1.0f - t.a); };
    return hsla_of({comp(t.r, b.r), comp(t.g, b.g), comp(t.b, b.b), 1.0f});
}

float contrast(Hsla a, Hsla b) {
    auto luminance = [](Hsla c) {
        Rgba v = rgba_of(c);
        auto lin = [](float ch) {
            return ch <= 0.04045f ? ch / 12.92f : std::pow((ch + 0.055f) / 1.055f, 2.4f);
        };
        return 0.2126f * lin(v.r) + 0.7152f * lin(v.g) + 0.0722f * lin(v.b);
    };
    float la = luminance(a), lb = luminance(b);
    // Lighter over darker, so argument order does not matter.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

}  // namespace vorn_widgets::theme
