#pragma once
// The window place: position, size and mode of an app window under "window" in the app's own settings file;
// restored at start when its centre lies on a screen, written 500 ms after the last move or resize and once
// more at quit when a write is still owed.
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"
#include "vorn-platform/settings.hpp"

class QWidget;

namespace vorn_ui::settings::frame {

inline constexpr std::chrono::milliseconds kSaveDelay{500};

enum class WindowMode { Windowed, Maximized, Fullscreen };

struct WindowPlace {
    WindowMode mode = WindowMode::Windowed;
    float x = 0, y = 0, width = 0, height = 0;  // logical pixels
    bool operator==(const WindowPlace&) const = default;
};

// One tracked window.
class Frame : public QObject {
    Q_OBJECT
  public:
    explicit Frame(vorn::AppKind app) : app(app) {}

    std::uint64_t revision = 0;
    std::uint64_t saved = 0;
    std::optional<WindowPlace> place;
    vorn::AppKind app;
    // Off until the window has been shown: the move and resize its first show delivers are no change of
    // place, so a window never moved or resized writes nothing.
    bool tracking = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

vorn_platform::settings::Json window_place_json(const WindowPlace& place);
// The "window" value; fails with "the window place cannot be {value}".
vorn::Result<WindowPlace> parse_window_place(const vorn_platform::settings::Json& value);

// The saved place of the app's main window when its centre lies on one of the screens.
std::optional<WindowPlace> restore_window_place(vorn::AppKind app);
// Tracks the window: its place is written after every change and at quit.
void save_window_place_on_close(vorn::AppKind app, QWidget* window);

}  // namespace vorn_ui::settings::frame
