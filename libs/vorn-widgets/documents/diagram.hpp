#pragma once
// A Mermaid diagram inside rendered markdown. The Mermaid engine (documents/script_engine) writes SVG from
// its dark or light preset in the theme's colours; its CSS colour expressions are resolved and its web-font
// imports dropped (nothing is fetched), and librsvg rasterises it at the window's scale, because QtSvg drops
// `<marker>` arrowheads. The renderer lays text out by estimated widths, not by fonts, and librsvg draws it
// with the system's fontconfig faces (the SVG asks for Inter, the kit's own interface font). There is no
// font set of the kit's embedded faces for the SVG: librsvg takes no font database with a document (it asks
// fontconfig through Pango), the embedded faces are registered with Qt's font database, which it does not
// read, and nothing here measures text. The drawing runs on the background pool as a held asset keyed by
// the whole request, so equal diagrams are drawn once; while it runs the component is a blank 3 rem box,
// and a diagram that cannot be drawn shows the message above its source.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <expected>
#include <string>

#include "vorn-widgets/primitives/held.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::documents::diagram {

struct DrawRequest {
    std::string source;
    std::string background;  // "#rrggbb"
    std::string foreground;
    std::uint32_t scale = 0;  // the window's scale × 100
    bool dark = false;
    bool operator==(const DrawRequest&) const = default;
};

// The request for `source` on a window of `scale` in the theme's "surface" and "fg" colours.
DrawRequest draw_request(std::string source, double scale, const theme::Theme& theme);
// "#rrggbb" of a palette colour, alpha dropped.
std::string colour_text(theme::Hsla colour);
// What the Mermaid bundle is given for `request`: its dark or light preset, and the two colours laid over it.
std::string renderer_options(const DrawRequest& request);
// The diagram's SVG, its colours resolved and its imports stripped, or the message the error box shows.
std::expected<std::string, std::string> diagram_svg(const DrawRequest& request);
// `svg` rasterised at `scale`, with that device pixel ratio, at the SVG's own size in logical pixels.
std::expected<QImage, std::string> rasterise(const std::string& svg, double scale);
// Both steps: what the held asset loads.
std::expected<QImage, std::string> draw(const DrawRequest& request);

class Diagram : public QWidget {
  public:
    // `id`: the element id; the held asset is kept under it.
    Diagram(const QString& id, std::string source, QWidget* parent = nullptr);

    const std::string& source() const { return source_; }
    DrawRequest request() const;
    primitives::HeldPoll::State state() const { return state_; }
    const QImage& image() const { return image_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void poll();
    // The logical size of the ready image.
    QSizeF image_size() const;

    std::string source_;
    primitives::Held held_{"diagram"};
    primitives::HeldPoll::State state_ = primitives::HeldPoll::Pending;
    QImage image_;
    QWidget* error_box_ = nullptr;
};

}  // namespace vorn_widgets::documents::diagram
