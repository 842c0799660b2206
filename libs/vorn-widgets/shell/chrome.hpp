#pragma once
// The kit's client-side title bar: a drag area with an optional title, leading and trailing slots and the
// window controls in one of three looks, and the close route that hands the window system's close request
// to the bar's close handler.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "vorn-widgets/shell/window_ops.hpp"

class QHBoxLayout;

namespace vorn_widgets::typography::fit {
class Ellipsis;
}

namespace vorn_widgets::shell::chrome {

enum class ControlsStyle : std::uint8_t { Traffic = 0, Caption = 1, Plain = 2, Automatic = 3 };
enum class WindowControl : std::uint8_t { Minimize = 0, Maximize = 1, Close = 2 };
// "Minimize", "Maximize", "Close".
const char* control_name(WindowControl c);
// `Automatic` takes the theme's platform look: traffic lights on Mac, caption buttons on Windows, plain
// round buttons elsewhere.
ControlsStyle resolve(ControlsStyle style);

using OnClose = std::function<void()>;

// Logs "window controls: {}" and minimises, toggles maximised, or closes (through `on_close` when given).
void run_control(WindowControl c, WindowOps& ops, const OnClose& on_close);

class WindowControls : public QWidget {
    Q_OBJECT
  public:
    WindowControls(std::string_view id, std::shared_ptr<WindowOps> ops, ControlsStyle style,
                   QWidget* parent = nullptr);
    void set_on_close(OnClose on_close) { on_close_ = std::move(on_close); }
    ControlsStyle style() const { return style_; }
    WindowOps& ops() const { return *ops_; }
    const OnClose& on_close() const { return on_close_; }

  private:
    std::shared_ptr<WindowOps> ops_;
    ControlsStyle style_;
    OnClose on_close_;
};

class TitleBar : public QWidget {
    Q_OBJECT
  public:
    TitleBar(std::string_view id, std::shared_ptr<WindowOps> ops,
             ControlsStyle controls = ControlsStyle::Automatic, QWidget* parent = nullptr);
    void set_title(std::optional<QString> title);
    // What the Close control and, with automatic controls, a routed system close do.
    void set_on_close(OnClose on_close);
    void add_leading(QWidget* w);
    void add_trailing(QWidget* w);

    bool armed() const { return armed_; }
    WindowControls* controls() const { return controls_; }
    // Whether the window's close request is routed to the close handler.
    bool close_route_installed() const { return route_installed_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void install_route();

    std::shared_ptr<WindowOps> ops_;
    ControlsStyle requested_;
    ControlsStyle style_;
    std::shared_ptr<OnClose> on_close_ = std::make_shared<OnClose>();
    bool armed_ = false;
    bool route_installed_ = false;
    QPointer<QWidget> routed_window_;
    QWidget* leading_slot_;
    QWidget* trailing_slot_;
    typography::fit::Ellipsis* title_ = nullptr;
    QWidget* spacer_ = nullptr;
    QHBoxLayout* row_;
    WindowControls* controls_;
};

}  // namespace vorn_widgets::shell::chrome
