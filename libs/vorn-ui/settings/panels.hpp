#pragma once
// The widths of the window's side panels, kept under "panels" in the app's own settings file: loaded at
// start, written 500 ms after the last change of a drag and once more at quit when a write is still owed.
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"
#include "vorn-platform/settings.hpp"

namespace vorn_ui::settings::panels {

inline constexpr std::chrono::milliseconds kSaveDelay{500};

enum class Side { Left, Right };

// The app-wide panel widths (logical pixels; none is the shell's default).
class Panels : public QObject {
    Q_OBJECT
  public:
    std::optional<std::filesystem::path> path;  // the app's own file; none when it cannot be named
    std::optional<float> left;
    std::optional<float> right;
    std::uint64_t revision = 0;
    std::uint64_t saved = 0;

  Q_SIGNALS:
    void changed();
};

// The "panels" value: an object or null; a width must be a finite number above 0. Fails with
// "settings: panels {detail}".
vorn::Result<std::pair<std::optional<float>, std::optional<float>>> parse_panels(
    const vorn_platform::settings::Json& value);

// Loads the widths (problems become an "panels" entry of `unreadable`) and registers the write at quit.
void load_panel_widths(vorn::AppKind app);
// The state; stops the program when load_panel_widths has not run.
Panels& panels();
void set_panel_width(Side side, float width);
// The write at quit, when one is owed.
void save_panel_widths();

}  // namespace vorn_ui::settings::panels
