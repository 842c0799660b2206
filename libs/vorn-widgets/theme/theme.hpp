#pragma once
// The app-wide theme: the palette slots of the light and dark appearance, the active palette every widget
// paints with, the scales, density, motion flag and platform look, and the animated appearance change.
#include <QObject>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "vorn-widgets/theme/palette.hpp"

namespace vorn_widgets::theme {

enum class ThemeMode : std::uint8_t { Light = 0, Dark = 1 };
enum class Density : std::uint8_t { Compact = 0, Regular = 1, Comfortable = 2 };
enum class Platform : std::uint8_t { Mac = 0, Windows = 1, Linux = 2 };

// "Light" or "Dark".
const char* mode_text(ThemeMode mode);

// `Library`: the kit builds the palette itself; `Owner`: a complete palette from the application.
struct PaletteSlot {
    std::optional<Palette> owner;
    static PaletteSlot library() { return {}; }
    static PaletteSlot of_owner(Palette p) { return {std::move(p)}; }
    // "Vorn's" or "the owner's".
    const char* text() const { return owner ? "the owner's" : "Vorn's"; }
};

class Theme : public QObject {
    Q_OBJECT
  public:
    // The theme installed by the library start; missing, it stops the program.
    static Theme& global();
    static bool is_installed();
    // Installs a theme with the start values, replacing an earlier one.
    static void install();

    PaletteSlot light_slot;
    PaletteSlot dark_slot;
    std::string ui_font = "Inter";
    std::string code_font = "JetBrains Mono";
    std::uint64_t epoch = 0;
    Palette palette = Palette::light();
    float radius_scale = 1.0f;
    float text_scale = 1.0f;
    ThemeMode mode = ThemeMode::Light;
    bool reduced_motion = false;
    Density density = Density::Regular;
    Platform platform = Platform::Linux;

    bool is_dark() const { return mode == ThemeMode::Dark; }
    // The slot's owner palette, else the kit's palette of the mode.
    Palette resolve(ThemeMode m) const;

    // Stores the slot of `m` and starts a transition to the palette of the mode in force.
    void set_palette(ThemeMode m, PaletteSlot slot);
    // Switches the appearance through a 280 ms transition (1 ms with reduced motion), a step every 8 ms.
    void set_mode(ThemeMode m);
    // Switches the appearance at once.
    void set_mode_now(ThemeMode m);

    static constexpr std::chrono::milliseconds transition{280};
    static constexpr std::chrono::milliseconds step{8};

  Q_SIGNALS:
    // The palette or another field changed; every window has been asked to repaint.
    void changed();

  private:
    Theme() = default;
    void start_transition();
    void transition_step(std::uint64_t own, Palette from, Palette to, std::chrono::nanoseconds start,
                         std::chrono::nanoseconds duration);
    void refresh();
};

}  // namespace vorn_widgets::theme

namespace vorn_widgets {
// The installed theme, as the kit's widgets read it while they lay out and paint.
inline theme::Theme& th() { return theme::Theme::global(); }
}  // namespace vorn_widgets
