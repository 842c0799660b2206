#pragma once
// The zoom control of the status bar: zoom out, the percent (a click resets to 100 %), zoom in. On its own it
// zooms its window along a fixed ladder; owner-controlled it shows the owner's value and reports each click.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

class QLabel;

namespace vorn_widgets::buttons {
class IconButton;
}
namespace vorn_widgets::typography {
class AnimatedNumber;
}

namespace vorn_widgets::shell::status {

enum class ZoomStep : std::uint8_t { Out = 0, In = 1, Reset = 2 };

inline constexpr std::uint32_t ladder[] = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200};
// The step below and above a percent (nothing where the button is disabled: at 50 or less going out, at 200
// or more going in); a percent off the ladder goes to its neighbours.
std::optional<std::uint32_t> zoom_out_target(std::uint32_t percent);
std::optional<std::uint32_t> zoom_in_target(std::uint32_t percent);

// The window's rem size in pixels (16 unless zoomed) and its zoom in percent.
qreal rem_size(const QWidget* w);
void set_rem_size(QWidget* w, qreal px);
std::uint32_t zoom_percent(const QWidget* w);

class ZoomControl : public QWidget {
    Q_OBJECT
  public:
    using OnStep = std::function<void(ZoomStep)>;
    explicit ZoomControl(std::string_view id, QWidget* parent = nullptr);
    // Shows `value` and hands every click to `on_step` instead of zooming the window.
    void controlled(std::uint32_t value, OnStep on_step);
    // The percent shown.
    std::uint32_t percent() const;
    // Re-reads the window's zoom (window mode).
    void refresh();

  private:
    // Colours, fonts and sizes from the theme of the moment (it follows a theme switch and a density change).
    void restyle();
    void step(ZoomStep s);
    void zoom_to(std::uint32_t target);

    buttons::IconButton* out_;
    QWidget* reset_;
    typography::AnimatedNumber* value_;
    QLabel* sign_;
    buttons::IconButton* in_;
    std::optional<std::uint32_t> owner_value_;
    OnStep on_step_;
};

}  // namespace vorn_widgets::shell::status
