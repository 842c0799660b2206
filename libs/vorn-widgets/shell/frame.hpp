#pragma once
// The outermost widget of a window that draws its own decorations: an invisible band around the content
// where the pointer shows resize cursors and a press starts a system resize, and the content's frame
// (fill, rounded corners, outline, drop shadow) that gives way on sides tiled against a screen edge. The band
// is see-through and carries the shadow only in a translucent window (where a compositor runs); otherwise it
// is painted in the window's background colour.
#include <QWidget>

#include <memory>
#include <optional>

#include "vorn-widgets/shell/window_ops.hpp"

namespace vorn_widgets::shell::frame {

inline constexpr int band = 10;

// The edge under (x, y) in a window of size (w_, h) with band width `b`; strict comparisons, the top band
// before the bottom one and left before right.
std::optional<Edge> edge_at(qreal x, qreal y, qreal width, qreal height, qreal b);
Qt::CursorShape cursor_of(Edge e);

class ResizeBorder : public QWidget {
    Q_OBJECT
  public:
    ResizeBorder(std::shared_ptr<WindowOps> ops, bool transparent = false, QWidget* parent = nullptr);
    // Where the window's widgets go.
    QWidget* content() const { return content_; }
    // Re-reads decoration and tiling from the window system.
    void refresh();
    QMargins padding() const;
    // Whether the content gets rounded corners and the outline (no side tiled).
    bool framed() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    std::shared_ptr<WindowOps> ops_;
    bool transparent_;
    QWidget* content_;
};

}  // namespace vorn_widgets::shell::frame
