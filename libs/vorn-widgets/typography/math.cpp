/*
 * Turns a TeX request into a raster image by way of SVG. typeset() waits for the script engine,
 * reads its JSON answer, recolours and scales the drawing, measures it with a first renderer and
 * rasterises it with a second. wrap_svg() is used twice on the way: first with the typesetter's
 * own box, then with a box widened to what is really drawn. Each failing step returns an error,
 * and only one reported by the TeX parser can carry a position.
 */
#include "vorn-widgets/typography/math.hpp"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/documents/offsets.hpp"
#include "vorn-widgets/documents/script_engine.hpp"

namespace vorn_widgets::typography::math {

namespace {

namespace log = vorn_platform::logging;
constexpr const char* target = "vorn_widgets::typography::math";
constexpr const char* typesetter = "MathJax";

// Hundredths as an integer, so requests compare exactly: 16.125 becomes 1612.5 and rounds to 1613.
std::uint32_t centi(double v) {
    const double r = std::round(v * 100.0);
    // Written as a negated comparison so that NaN ends up here too, along with zero and negative
    // values.
    if (!(r > 0)) return 0;
    // Clamped before the cast, because converting an out-of-range double to an integer is
    // undefined.
    return r >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(r);
}

// Cuts rather than rounds: 0.5 gives 127.5 and so 127. NaN and negative values give 0.
std::uint32_t channel(float v) {
    const float x = v * 255.0f;
    if (!(x > 0)) return 0;
    return x >= 255.0f ? 255u : static_cast<std::uint32_t>(x);
}

FormulaError error(std::string message) { return {std::move(message), std::nullopt}; }

// The view box of the engine's <svg> root: 1/1000 em, its y the negative ascent.
std::optional<ViewBox> engine_view_box(const std::string& svg) {
    static const QRegularExpression re(
        QStringLiteral("viewBox=\"([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)\""));
    // Searches only up to the first ">", so a view box on a nested element is not taken for the
    // root's.
    const QRegularExpressionMatch m = re.match(QString::fromStdString(svg.substr(0, svg.find('>'))));
    if (!m.hasMatch()) return std::nullopt;
    return ViewBox{m.captured(1).toFloat(), m.captured(2).toFloat(), m.captured(3).toFloat(),
                   m.captured(4).toFloat()};
}

// Takes the last closing tag, so nested <svg> elements stay inside the result. Missing or reversed
// tags give an empty string.
std::string inner_of(const std::string& svg) {
    const std::size_t open = svg.find('>');
    const std::size_t close = svg.rfind("</svg>");
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return svg.substr(open + 1, close - open - 1);
}

}  // namespace

FormulaRequest formula_request(std::string tex, bool display, double font_px, double scale,
                               const theme::Theme& theme) {
    const theme::Rgba c = theme::rgba_of(theme.palette.fg);
    // Red 0x33, green 0x66, blue 0x99 and full alpha pack to 0x336699ff.
    const std::uint32_t colour = channel(c.r) << 24 | channel(c.g) << 16 | channel(c.b) << 8 | channel(c.a);
    return {std::move(tex), colour, centi(font_px), centi(scale), display};
}

// Everything before the first ">" is dropped and a new root written, so it can be applied again to
// its own output to change just the box. Only the two tags are looked for; the content is not
// parsed here.
std::expected<std::string, FormulaError> wrap_svg(std::string_view svg, ViewBox box) {
    const std::size_t open = svg.find('>');
    if (open == std::string_view::npos)
        return std::unexpected(error(fmt::format("{} wrote no svg tag", typesetter)));
    const std::size_t close = svg.rfind("</svg>");
    if (close == std::string_view::npos || close < open)
        return std::unexpected(error(fmt::format("{} left the svg open", typesetter)));
    return fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"{} {} {} {}\" width=\"{}\" "
        "height=\"{}\">{}</svg>",
        box.x, box.y, box.width, box.height, box.width, box.height, svg.substr(open + 1, close - open - 1));
}

std::expected<TypesetFormula, FormulaError> typeset(const FormulaRequest& request) {
    QFuture<vorn::Result<std::string>> answer =
        documents::tex_engine().call("vornTex", {request.tex, request.display ? "1" : ""});
    // Blocks this thread until the engine has answered or the call is cancelled.
    answer.waitForFinished();
    // Must come before result(), which needs a result to be there.
    if (answer.isCanceled() || answer.resultCount() == 0)
        return std::unexpected(error("the TeX engine stopped"));
    const vorn::Result<std::string> json = answer.result();
    if (!json) {
        // The engine itself threw outside the TeX parser: its layout gave up on this formula.
        log::error(target, "latex: {} failed to lay out a formula", typesetter);
        return std::unexpected(error(fmt::format("{} could not lay out this formula", typesetter)));
    }
    // With exceptions switched off, a bad text gives a discarded value instead of a throw.
    const nlohmann::json j = nlohmann::json::parse(*json, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return std::unexpected(error("the TeX engine's answer is not JSON"));
    if (j.contains("error")) {
        FormulaError e = error(j.value("error", std::string()));
        // The parser counts UTF-16 units, while the error reports bytes of the UTF-8 text: for
        // "é\frac{1}{" unit 10 becomes byte 11. A negative or fractional "at" leaves the position
        // unset.
        if (j.contains("at") && j["at"].is_number_unsigned())
            e.position = documents::Utf16Offsets(request.tex).to_utf8(j["at"].get<std::size_t>());
        return std::unexpected(e);
    }
    std::string svg = j.value("svg", std::string());
    const std::optional<ViewBox> em = engine_view_box(svg);
    if (!em) return std::unexpected(error(fmt::format("{} wrote no view box", typesetter)));

    // The drawing in pixels with the typesetter's box at the origin, in the request's colour.
    const float size = static_cast<float>(request.size_centi) / 100.0f;
    // The view box counts thousandths of an em: a width of 1000 at size 16 is 16 pixels.
    const float box_w = size * em->width / 1000.0f, box_h = size * em->height / 1000.0f;
    // The shift drops alpha, which is applied when painting: 0x336699ff gives "#336699".
    const std::string rgb = fmt::format("#{:06x}", request.colour >> 8);
    std::string inner = inner_of(svg);
    // Goes on behind the inserted colour; 12 is the length of "currentColor".
    for (std::size_t at = 0; (at = inner.find("currentColor", at)) != std::string::npos; at += rgb.size())
        inner.replace(at, 12, rgb);
    // The translation acts first, then the scale. With a view box of "0 -800 1000 1000" at size
    // 16, the top at -800 moves to 0 and the box becomes 16×16 pixels. The id lets the renderer
    // measure this group below.
    const std::string placed =
        fmt::format("<svg><g id=\"vorn-formula\" transform=\"scale({}) translate({} {})\">{}</g></svg>",
                    size / 1000.0f, -em->x, -em->y, inner);
    std::expected<std::string, FormulaError> wrapped = wrap_svg(placed, {0, 0, box_w, box_h});
    if (!wrapped) return std::unexpected(wrapped.error());

    // This renderer serves only to measure the drawing.
    QSvgRenderer first(QByteArray::fromStdString(*wrapped));
    if (!first.isValid()) return std::unexpected(error("the formula's SVG did not parse"));
    const QRectF drawn = first.boundsOnElement(QStringLiteral("vorn-formula"));
    ViewBox box;
    // The union of the typesetter's box and the drawn bounds, so glyphs outside the box are not
    // cut off and empty margins inside it are kept. Ink from -10 to 8 in a box 8 wide gives x =
    // -10 and width 18.
    box.x = std::min(0.0f, static_cast<float>(drawn.left()));
    box.y = std::min(0.0f, static_cast<float>(drawn.top()));
    box.width = std::max(static_cast<float>(drawn.right()), box_w) - box.x;
    box.height = std::max(static_cast<float>(drawn.bottom()), box_h) - box.y;
    wrapped = wrap_svg(*wrapped, box);
    if (!wrapped) return std::unexpected(wrapped.error());

    QSvgRenderer renderer(QByteArray::fromStdString(*wrapped));
    if (!renderer.isValid()) return std::unexpected(error("the formula's SVG did not parse"));
    const double scale = request.scale_centi / 100.0;
    // Rounded up so a partly covered last pixel is kept: 20.3 at scale 2 is 40.6, so 41. At least
    // one pixel, since a QImage without width or height is null.
    const int w = std::max(1, static_cast<int>(std::ceil(box.width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(box.height * scale)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::unexpected(error("the formula is too large to rasterise"));
    // A new QImage has uninitialised pixels.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is changed and moved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity((request.colour & 0xFF) / 255.0);
        // Draws into the unrounded size, so the formula is not stretched to fill the rounded-up
        // pixels.
        renderer.render(&painter, QRectF(0, 0, box.width * scale, box.height * scale));
    }
    // Set only after painting; earlier, the painter would have scaled its coordinates by the ratio
    // a second time.
    image.setDevicePixelRatio(scale);
    return TypesetFormula{std::move(image), QSizeF(box.width, box.height)};
}

}  // namespace vorn_widgets::typography::math
