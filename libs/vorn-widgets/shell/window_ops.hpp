#pragma once
// What the kit's own window decorations ask of the window system, behind one small interface so tests can
// record the requests (under a display without a window manager the real calls do nothing visible).
#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace vorn_widgets::shell {

// The window system's numbering of resize edges.
enum class Edge : std::uint8_t { Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, TopLeft };
// "Top", "TopRight", … "TopLeft".
const char* edge_name(Edge e);

struct Tiling {
    bool top = false, left = false, right = false, bottom = false;
    bool any() const { return top || left || right || bottom; }
};

class WindowOps {
  public:
    virtual ~WindowOps() = default;
    virtual void start_move() = 0;
    virtual void start_resize(Edge edge) = 0;
    virtual void minimize() = 0;
    virtual void toggle_maximized() = 0;
    virtual void close() = 0;
    virtual bool is_maximized() const = 0;
    virtual bool is_active() const = 0;
    // The controls the window system offers beside close.
    virtual bool offers_minimize() const = 0;
    virtual bool offers_maximize() const = 0;
    // Whether the client draws its own decorations, and the sides tiled against a screen edge.
    virtual bool client_decorated() const = 0;
    virtual Tiling tiling() const = 0;
};

// Whether the window system shows what lies below a translucent top level: always under Wayland, under X11
// while a compositing manager holds the screen's "_NET_WM_CM_S<n>" selection; never offscreen.
bool compositor_running();
// Makes `window` (not yet shown) draw its own decorations: frameless, and translucent where a compositor
// runs, so the resize band around its frame is see-through and carries the frame's shadow.
void decorate_in_client(QWidget* window);

// The operations on a real frameless top-level widget through QWindow. Qt 6.4 reports neither tiling nor
// the offered controls, so no side is tiled and minimise and maximise are always offered.
class QtWindowOps final : public WindowOps {
  public:
    explicit QtWindowOps(QWidget* window);
    void start_move() override;
    void start_resize(Edge edge) override;
    void minimize() override;
    void toggle_maximized() override;
    void close() override;
    bool is_maximized() const override;
    bool is_active() const override;
    bool offers_minimize() const override { return true; }
    bool offers_maximize() const override { return true; }
    bool client_decorated() const override;
    Tiling tiling() const override { return {}; }

  private:
    QPointer<QWidget> window_;
};

}  // namespace vorn_widgets::shell
