#pragma once
// The scrim under modal overlays: covers its window in `backdrop` (raised at priority 0), blocks the pointer
// from everything beneath, places its panels by `Placement`, reports a left press on the bare scrim as a
// dismissal and fades in over 200 ms when first shown. Its raised layer goes with it, so nothing of a closed
// overlay stays over the window to take the pointer.
//
//     auto* scrim = new Backdrop("scrim", opener);   // raised over opener's layer host
//     scrim->add(panel);
//     scrim->set_on_dismiss([this] { close(); });
//     scrim->show_raised();
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string_view>

#include "vorn-widgets/motion/animation.hpp"

class QBoxLayout;
class QPainter;

namespace vorn_widgets::primitives {

class Raised;

enum class Placement : std::uint8_t { Center = 0, Left = 1, Right = 2, Top = 3, Bottom = 4 };

class Backdrop : public QWidget {
  public:
    Backdrop(std::string_view id, QWidget* from, Placement placement = Placement::Center);
    ~Backdrop() override;

    // Replaces any earlier handler.
    void set_on_dismiss(std::function<void()> on_dismiss) { on_dismiss_ = std::move(on_dismiss); }
    // Adds a panel; presses on it never reach the scrim.
    void add(QWidget* panel);
    // Shows the raised scrim and starts its fade-in.
    void show_raised();
    Raised* raised() const;
    // Paints under the panels, after the scrim (a panel's shadows).
    void set_under_panels(std::function<void(QPainter&)> paint) { under_panels_ = std::move(paint); }
    // The fade's eased value: the scrim's and its panels' opacity.
    float opacity() const { return fade_.value(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QPointer<QWidget> layer_;
    QBoxLayout* column_;
    std::function<void()> on_dismiss_;
    std::function<void(QPainter&)> under_panels_;
    motion::Animation fade_;
};

}  // namespace vorn_widgets::primitives
