/*
 * Puts a band around the window's content where a left press starts a resize, and paints the
 * background, shadow and outline that surround the content. Pointer positions go through edge_at,
 * which gives both the cursor shape and the edge to resize. Band width, rounding and painting
 * depend on whether the window is client decorated and which sides are tiled, asked from WindowOps
 * at each use. After such a change refresh() has to be called, because the layout stores its
 * margins.
 */
#include "vorn-widgets/shell/frame.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <array>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/primitives/shadow_paint.hpp"
#include "vorn-widgets/theme/shadow.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::shell::frame {

namespace {
constexpr std::array<theme::ShadowLayer, 2> light{{{2, 4, 0.04f}, {16, 40, 0.14f}}};
constexpr std::array<theme::ShadowLayer, 2> dark{{{4, 8, 0.30f}, {20, 48, 0.55f}}};
qreal radius() { return 8 * th().radius_scale; }

// The window's content: it keeps the arrow cursor and takes pointer moves, so the border only follows the
// pointer while it is in the band. The frame is painted by the border around it.
class Content : public QWidget {
  public:
    explicit Content(QWidget* parent) : QWidget(parent) {
        vorn_qt::ids::set_id(this, "content");
        setMouseTracking(true);
        // A child without its own cursor inherits the parent's, so the resize arrow would
        // otherwise stay visible over the content.
        setCursor(Qt::ArrowCursor);
    }

  protected:
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
};
}  // namespace

// Rows are tested before columns, so a corner wins over a side, and the comparisons are strict.
// With 800 by 600 and b = 10, (795, 5) passes y < 10 and then x > 790, giving TopRight, while (10,
// 300) is in no band.
std::optional<Edge> edge_at(qreal x, qreal y, qreal width, qreal height, qreal b) {
    if (y < b) return x < b ? Edge::TopLeft : x > width - b ? Edge::TopRight : Edge::Top;
    if (y > height - b) return x < b ? Edge::BottomLeft : x > width - b ? Edge::BottomRight : Edge::Bottom;
    if (x < b) return Edge::Left;
    if (x > width - b) return Edge::Right;
    return std::nullopt;
}

Qt::CursorShape cursor_of(Edge e) {
    switch (e) {
        case Edge::Top:
        case Edge::Bottom:
            return Qt::SizeVerCursor;
        case Edge::Left:
        case Edge::Right:
            return Qt::SizeHorCursor;
        case Edge::TopLeft:
        case Edge::BottomRight:
            return Qt::SizeFDiagCursor;
        case Edge::TopRight:
        case Edge::BottomLeft:
            return Qt::SizeBDiagCursor;
    }
    return Qt::ArrowCursor;
}

ResizeBorder::ResizeBorder(std::shared_ptr<WindowOps> ops, bool transparent, QWidget* parent)
    : QWidget(parent), ops_(std::move(ops)), transparent_(transparent), content_(new Content(this)) {
    vorn_qt::ids::set_id(this, "resize-border");
    setMouseTracking(true);
    if (transparent_) setAttribute(Qt::WA_TranslucentBackground);
    auto* l = new QVBoxLayout(this);
    l->setSpacing(0);
    l->addWidget(content_);
    // Comes last, because refresh() sets margins on the layout installed above.
    refresh();
}

QMargins ResizeBorder::padding() const {
    if (!ops_->client_decorated()) return {};
    const Tiling t = ops_->tiling();
    return {t.left ? 0 : band, t.top ? 0 : band, t.right ? 0 : band, t.bottom ? 0 : band};
}

// A single tiled side ends rounding, shadow and outline for the whole window.
bool ResizeBorder::framed() const { return ops_->client_decorated() && !ops_->tiling().any(); }

void ResizeBorder::refresh() {
    layout()->setContentsMargins(padding());
    update();
}

void ResizeBorder::resizeEvent(QResizeEvent*) {
    // Round the content's clip with the frame.
    if (framed()) {
        QPainterPath path;
        // A mask is in the content's own coordinates, hence the start at 0, 0.
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(content_->size())), radius(), radius());
        content_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        content_->clearMask();
    }
}

void ResizeBorder::paintEvent(QPaintEvent*) {
    if (!ops_->client_decorated()) return;
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = content_->geometry();
    const qreal r = framed() ? radius() : 0;
    // Without a compositor the window cannot show through: the band takes the window's background, so no
    // other colour frames it, and a shadow there would only darken it.
    const bool see_through = window()->testAttribute(Qt::WA_TranslucentBackground);
    if (!see_through) {
        // This path hides the band width of the same name. Cutting out the rounded box fills the
        // band and the corners outside the curve, and leaves the content area of a transparent
        // border unpainted.
        QPainterPath band, inside;
        band.addRect(rect());
        inside.addRoundedRect(box, r, r);
        p.fillPath(band.subtracted(inside), pal.bg.qcolor());
    }
    if (see_through && framed() && !transparent_) {
        const auto shadows = theme::shadow_layers(th().is_dark() ? std::span(dark) : std::span(light), th());
        primitives::paint_shadows(p, box, r, shadows);
    }
    if (!transparent_) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.bg.qcolor());
        p.drawRoundedRect(box, r, r);
    }
    if (framed()) {
        p.setPen(QPen(pal.border_strong.qcolor(), 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel outward puts the 1 px line just outside the content, which would otherwise
        // cover it: a box starting at 10 gets its line from 9 to 10.
        p.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), r, r);
    }
}

void ResizeBorder::mouseMoveEvent(QMouseEvent* e) {
    if (!ops_->client_decorated()) return;
    const auto edge = edge_at(e->position().x(), e->position().y(), width(), height(), band);
    if (edge)
        setCursor(cursor_of(*edge));
    else
        unsetCursor();
}

void ResizeBorder::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !ops_->client_decorated()) return;
    // Uses the same test as the cursor, so the shape shown and the edge resized agree.
    const auto edge = edge_at(e->position().x(), e->position().y(), width(), height(), band);
    if (!edge) return;
    vorn_platform::logging::info("vorn_widgets::shell::frame", "window: resize from {}", edge_name(*edge));
    ops_->start_resize(*edge);
}

}  // namespace vorn_widgets::shell::frame
