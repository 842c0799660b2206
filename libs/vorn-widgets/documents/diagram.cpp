/*
 * Turns Mermaid source into a QImage and shows it in a widget. A DrawRequest passes through
 * draw(): the script engine answers with JSON, the SVG inside has its colours resolved and its
 * imports stripped, and librsvg paints the result through Cairo. The widget's poll() asks its held
 * asset for that image and copies the answer into the state and image members, which the size
 * methods and paintEvent then read. poll() runs in the constructor, on each paint and on palette
 * or style changes, so a new theme or window scale leads to a new request.
 */
#include "vorn-widgets/documents/diagram.hpp"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cairo.h>
#include <fmt/format.h>
// GLib's headers use "signals" as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <librsvg/rsvg.h>
#pragma pop_macro("signals")
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/documents/diagram/css.hpp"
#include "vorn-widgets/documents/script_engine.hpp"

namespace vorn_widgets::documents::diagram {

namespace {

namespace log = vorn_platform::logging;
constexpr const char* target = "vorn_widgets::documents::diagram";

// All five fields take part, so a change in one of them gives a new key; a field added to
// DrawRequest must be added here too, or images drawn for its old value would be reused. The \x1f
// separator keeps neighbouring fields from running together.
std::string key_of(const DrawRequest& r) {
    return fmt::format("{}\x1f{}\x1f{}\x1f{}\x1f{}", r.source, r.background, r.foreground, r.scale, r.dark);
}

// Clamping first keeps the result in 0 to 255, which colour_text needs for exactly two hex digits:
// 0.5 becomes 127.5, rounds to 128 and prints as "80".
int channel(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

QLabel* label(const std::string& text, theme::Hsla colour, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(QString::fromStdString(text), parent);
    l->setFont(font);
    // Diagram source and parser messages can hold "<" and tags such as "<br>", which the label's
    // automatic format detection could render as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour.qcolor());
    l->setPalette(p);
    return l;
}

// The failed diagram: the message in "danger" above the source in the code font, on "sunken".
QWidget* error_box(const std::string& message, const std::string& source, QWidget* parent) {
    const theme::Theme& theme = theme::Theme::global();
    auto* box = new QWidget(parent);
    box->setObjectName("error-box");
    const int radius = static_cast<int>(std::lround(6 * theme.radius_scale));
    // The "#error-box" selector confines the background and radius to this widget; without it the
    // labels inside would take them as well.
    box->setStyleSheet(QStringLiteral("#error-box { background: %1; border-radius: %2px; }")
                           .arg(QString::fromStdString(colour_text(theme.palette.sunken)))
                           .arg(radius));
    box->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    QFont text = box->font();
    // Qt accepts only pixel sizes above zero, so a very small text scale still gives 1.
    text.setPixelSize(std::max(1, static_cast<int>(std::lround(12 * theme.text_scale))));
    QFont code(QString::fromStdString(theme.code_font));
    code.setPixelSize(text.pixelSize());
    QLabel* error = label(message, theme.palette.danger, text, box);
    error->setObjectName("error");
    QLabel* shown = label(source, theme.palette.fg_muted, code, box);
    shown->setObjectName("source");
    column->addWidget(error);
    column->addWidget(shown);
    return box;
}

}  // namespace

std::string colour_text(theme::Hsla colour) {
    const theme::Rgba c = theme::rgba_of(colour);
    return fmt::format("#{:02x}{:02x}{:02x}", channel(c.r), channel(c.g), channel(c.b));
}

DrawRequest draw_request(std::string source, double scale, const theme::Theme& theme) {
    // Hundredths in an integer make the scale exact to compare and to print in the key: 1.25
    // becomes 125.
    const double s = std::round(scale * 100.0);
    // The negated comparison sends NaN as well as zero and negatives to 0, which rasterise later
    // treats as scale 1. Values beyond 32 bits are capped because converting them would be
    // undefined.
    const std::uint32_t centi = !(s > 0) ? 0 : s >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(s);
    return {std::move(source), colour_text(theme.palette.surface), colour_text(theme.palette.fg), centi,
            theme.is_dark()};
}

std::string renderer_options(const DrawRequest& request) {
    // The preset follows the appearance; the drawing then sits on the surface colour with its text and
    // lines in the foreground colour.
    const nlohmann::json options = {{"dark", request.dark},
                                    {"bg", request.background},
                                    {"fg", request.foreground},
                                    {"line", request.foreground}};
    return options.dump();
}

std::expected<std::string, std::string> diagram_svg(const DrawRequest& request) {
    QFuture<vorn::Result<std::string>> answer =
        mermaid_engine().call("vornMermaid", {request.source, renderer_options(request)});
    // Blocks the calling thread until the engine answers, so this must not run on the GUI thread.
    answer.waitForFinished();
    // result() may only be called on a future that holds one, so a cancelled or empty answer
    // leaves here first.
    if (answer.isCanceled() || answer.resultCount() == 0)
        return std::unexpected("the Mermaid engine stopped");
    const vorn::Result<std::string> text = answer.result();
    if (!text) return std::unexpected(text.error().message);
    // With the last argument false, malformed text gives a discarded value instead of an
    // exception.
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::unexpected("the Mermaid engine's answer is not JSON");
    if (j.contains("error")) {
        // "parsed" separates two failures: source that did not parse returns the engine's own
        // message for the error box, while a parsed diagram that failed to render is logged and
        // gets a fixed message.
        if (j.value("parsed", false)) {
            log::error(target, "diagram: the renderer failed on a parsed diagram");
            return std::unexpected("the Mermaid renderer could not draw this diagram");
        }
        return std::unexpected(j.value("error", std::string()));
    }
    return strip_imports(resolve_colours(j.value("svg", std::string())));
}

std::expected<QImage, std::string> rasterise(const std::string& svg, double scale) {
    GError* error = nullptr;
    // The handle is one GObject reference, dropped by the deleter on every return below. A GError
    // belongs to the caller, so each failure path copies its message before freeing it.
    std::unique_ptr<RsvgHandle, decltype(&g_object_unref)> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error),
        g_object_unref);
    if (!handle) {
        std::string message = error ? error->message : "the diagram's SVG did not parse";
        if (error) g_error_free(error);
        return std::unexpected(message);
    }
    double width = 0, height = 0;
    // An SVG sized in percentages has no pixel size of its own and is refused here; the negated
    // tests refuse NaN too.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || !(width > 0) ||
        !(height > 0))
        return std::unexpected("the diagram's SVG has no size");
    if (!(scale > 0)) scale = 1;
    // Rounding up keeps the last partial pixel: a width of 100.5 at scale 1.5 is 150.75, so 151
    // pixels.
    const int w = std::max(1, static_cast<int>(std::ceil(width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(height * scale)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::unexpected("the diagram is too large to rasterise");
    // A new QImage's pixels are uninitialised, and librsvg paints over what is there rather than
    // clearing it.
    image.fill(Qt::transparent);
    // Cairo's ARGB32 is Qt's premultiplied ARGB32 in native byte order, so it draws straight into the image.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, w, h,
                                                                   static_cast<int>(image.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    // The viewport stays in the SVG's own units and this scale maps them to pixels: a width of 200
    // at 1.5 fills 300.
    cairo_scale(cr, scale, scale);
    const RsvgRectangle viewport{0, 0, width, height};
    const gboolean drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
    // The surface borrows the image's memory, so both Cairo objects are released before the image
    // is handed on, whether or not drawing succeeded.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (!drawn) {
        std::string message = error ? error->message : "the diagram's SVG could not be drawn";
        if (error) g_error_free(error);
        return std::unexpected(message);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

std::expected<QImage, std::string> draw(const DrawRequest& request) {
    std::expected<std::string, std::string> svg = diagram_svg(request);
    if (!svg) return std::unexpected(svg.error());
    return rasterise(*svg, request.scale / 100.0);
}

Diagram::Diagram(const QString& id, std::string source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
    setObjectName(id);
    // The fixed vertical policy together with height-for-width makes a layout use heightForWidth()
    // as the row's height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    poll();
}

DrawRequest Diagram::request() const {
    return draw_request(source_, devicePixelRatioF(), theme::Theme::global());
}

void Diagram::poll() {
    const DrawRequest r = request();
    // The lambda owns a copy of the request, since it can run after poll() has returned.
    const primitives::HeldPoll held = held_.get(
        key_of(r), [r] { return draw(r); }, this);
    // Copies of one QImage share a cache key, so this notices a replaced image without comparing
    // pixels.
    const bool changed = held.state != state_ || held.image.cacheKey() != image_.cacheKey();
    state_ = held.state;
    image_ = held.image;
    if (state_ == primitives::HeldPoll::Failed && !error_box_) {
        error_box_ = error_box(held.error, source_, this);
        // This widget has no layout, so the box is placed by hand here and in resizeEvent. A child
        // added to a visible parent also stays hidden until show().
        error_box_->setGeometry(rect());
        error_box_->show();
    } else if (state_ != primitives::HeldPoll::Failed && error_box_) {
        delete error_box_;
        error_box_ = nullptr;
    }
    // paintEvent calls poll(), so an unconditional updateGeometry() would ask for a new layout on
    // every paint.
    if (changed) updateGeometry();
}

QSizeF Diagram::image_size() const { return QSizeF(image_.size()) / image_.devicePixelRatio(); }

QSize Diagram::sizeHint() const {
    switch (state_) {
        case primitives::HeldPoll::Ready:
            return image_size().toSize();
        case primitives::HeldPoll::Failed:
            return error_box_ ? error_box_->sizeHint() : QSize();
        case primitives::HeldPoll::Pending:
            break;
    }
    return QSize(1, 48);
}

int Diagram::heightForWidth(int width) const {
    switch (state_) {
        case primitives::HeldPoll::Ready: {
            // Never wider than the row: scaled down with its proportions kept.
            const QSizeF size = image_size();
            // An image of 400 by 300 in a row of 200 gives a fit of 0.5 and a height of 150; in a
            // row of 600 it keeps its 300.
            const double fit = size.width() > width ? width / size.width() : 1.0;
            return static_cast<int>(std::ceil(size.height() * fit));
        }
        case primitives::HeldPoll::Failed:
            return error_box_ ? error_box_->heightForWidth(width) : 0;
        case primitives::HeldPoll::Pending:
            break;
    }
    return 48;
}

void Diagram::paintEvent(QPaintEvent*) {
    poll();
    if (state_ != primitives::HeldPoll::Ready) return;
    // Capping the width at the image's own means a larger widget never enlarges the diagram.
    const QSizeF size = image_size().scaled(QSizeF(std::min<qreal>(width(), image_size().width()), height()),
                                            Qt::KeepAspectRatio);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centred across, aligned to the top: an image 400 wide in a widget of 500 starts at x = 50.
    painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, 0), size), image_);
}

void Diagram::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (error_box_) error_box_->setGeometry(rect());
}

void Diagram::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) poll();
}

}  // namespace vorn_widgets::documents::diagram
