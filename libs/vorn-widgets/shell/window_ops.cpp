#include "vorn-widgets/shell/window_ops.hpp"

#include <QWindow>

namespace vorn_widgets::shell {

const char* edge_name(Edge e) {
    static const char* const names[] = {"Top",    "TopRight",   "Right", "BottomRight",
                                        "Bottom", "BottomLeft", "Left",  "TopLeft"};
    return names[static_cast<int>(e)];
}

namespace {
Qt::Edges qt_edges(Edge e) {
    switch (e) {
        case Edge::Top:
            return Qt::TopEdge;
        case Edge::TopRight:
            return Qt::TopEdge | Qt::RightEdge;
        case Edge::Right:
            return Qt::RightEdge;
        case Edge::BottomRight:
            return Qt::BottomEdge | Qt::RightEdge;
        case Edge::Bottom:
            return Qt::BottomEdge;
        case Edge::BottomLeft:
            return Qt::BottomEdge | Qt::LeftEdge;
        case Edge::Left:
            return Qt::LeftEdge;
        case Edge::TopLeft:
            return Qt::TopEdge | Qt::LeftEdge;
    }
    return {};
}
}  // namespace

QtWindowOps::QtWindowOps(QWidget* window) : window_(window) {}

void QtWindowOps::start_move() {
    if (window_ && window_->windowHandle()) window_->windowHandle()->startSystemMove();
}

void QtWindowOps::start_resize(Edge edge) {
    if (window_ && window_->windowHandle()) window_->windowHandle()->startSystemResize(qt_edges(edge));
}

void QtWindowOps::minimize() {
    if (window_) window_->showMinimized();
}

void QtWindowOps::toggle_maximized() {
    if (!window_) return;
    if (window_->isMaximized())
        window_->showNormal();
    else
        window_->showMaximized();
}

void QtWindowOps::close() {
    if (window_) window_->close();
}

bool QtWindowOps::is_maximized() const { return window_ && window_->isMaximized(); }

bool QtWindowOps::is_active() const { return window_ && window_->isActiveWindow(); }

bool QtWindowOps::client_decorated() const {
    return window_ && window_->windowFlags().testFlag(Qt::FramelessWindowHint);
}

}  // namespace vorn_widgets::shell
