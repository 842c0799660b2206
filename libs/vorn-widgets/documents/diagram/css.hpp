#pragma once
// The Mermaid renderer writes its colours as CSS custom properties (`var()`, `color-mix()`) and asks for a
// web font through `@import url(...)`. The SVG rasteriser understands neither, and nothing may be fetched, so
// the SVG text is rewritten before it is parsed: every colour expression becomes a plain colour and the
// imports go.
#include <optional>
#include <string>
#include <string_view>

namespace vorn_widgets::documents::diagram {

// `svg` with every `var(...)` and `color-mix(in srgb, ...)` replaced by its colour ("#rrggbb", or
// "rgba(r,g,b,a)" when not opaque), from the custom properties the text defines. An expression that does not
// resolve (an unknown property without a fallback) is left as it is.
std::string resolve_colours(std::string_view svg);
// One colour expression evaluated against the properties of `svg`, or none.
std::optional<std::string> resolve_colour(std::string_view expression, std::string_view svg);
// `svg` without its `@import` rules.
std::string strip_imports(std::string_view svg);

}  // namespace vorn_widgets::documents::diagram
