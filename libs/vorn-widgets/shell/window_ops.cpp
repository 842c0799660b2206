/*
 * Carries window requests from the kit's own decorations to Qt, and asks the X server directly
 * whether a compositor runs. decorate_in_client() prepares a window before it is shown; afterwards
 * QtWindowOps forwards moves, resizes and state changes to it. The window is held weakly, so once
 * it is destroyed requests do nothing and queries answer false.
 */
#include "vorn-widgets/shell/window_ops.hpp"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <string>

namespace vorn_widgets::shell {

const char* edge_name(Edge e) {
    // Indexed by the enum's value, so the order must match Edge exactly.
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

bool compositor_running() {
    if (QGuiApplication::platformName() == QLatin1String("wayland")) return true;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return false;
    // The screen number is the one after the display's ".", as the connection was opened.
    const QByteArray display = qgetenv("DISPLAY");
    // Only a dot after the last colon starts a screen number: ":0.1" gives 1, ":0" gives 0, and in
    // "my.host:0" the dot belongs to the host, so it gives 0 too.
    const qsizetype dot = display.lastIndexOf('.');
    const int screen = dot > display.lastIndexOf(':') ? std::atoi(display.constData() + dot + 1) : 0;
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_connection_t* c = x11->connection();
    // The 1 asks for an existing atom only: if nobody has interned the name, the reply holds
    // XCB_ATOM_NONE and no manager can own the selection. Replies are allocated with malloc, hence
    // std::free.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, name.size(), name.c_str()), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

void decorate_in_client(QWidget* window) {
    window->setWindowFlag(Qt::FramelessWindowHint);
    if (compositor_running()) window->setAttribute(Qt::WA_TranslucentBackground);
}

QtWindowOps::QtWindowOps(QWidget* window) : window_(window) {}

void QtWindowOps::start_move() {
    // windowHandle() is null until the widget has a native window, so an earlier request is
    // dropped.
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
    // Reads the flag that decorate_in_client() sets.
    return window_ && window_->windowFlags().testFlag(Qt::FramelessWindowHint);
}

}  // namespace vorn_widgets::shell
