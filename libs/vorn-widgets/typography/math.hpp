#pragma once
// TeX formulas typeset into images: the formula is laid out as SVG by the TeX engine (MathJax in its own
// thread, documents/script_engine), its root element rewritten so the whole drawing is visible, and the
// SVG rasterised at the window's scale. typeset() waits for the engine, so it runs on a background pool;
// a request is the whole key of one typesetting.
#include <QImage>
#include <QSizeF>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/math_error.hpp"

namespace vorn_widgets::typography::math {

using FormulaError = TypesetError;

struct FormulaRequest {
    std::string tex;
    std::uint32_t colour = 0;  // RGBA, red in the high byte
    std::uint32_t size_centi = 0;
    std::uint32_t scale_centi = 0;
    bool display = false;
    bool operator==(const FormulaRequest&) const = default;
};

struct TypesetFormula {
    QImage image;  // at the request's scale, with that device pixel ratio
    QSizeF size;   // logical pixels
};

struct ViewBox {
    float x = 0, y = 0, width = 0, height = 0;
};

// The request for `tex` at `font_px` on a window of `scale`, in the theme's "fg" colour.
FormulaRequest formula_request(std::string tex, bool display, double font_px, double scale,
                               const theme::Theme& theme);
std::expected<TypesetFormula, FormulaError> typeset(const FormulaRequest& request);
// `svg` with its root element's attributes replaced by `box` (and the namespace).
std::expected<std::string, FormulaError> wrap_svg(std::string_view svg, ViewBox box);

}  // namespace vorn_widgets::typography::math
