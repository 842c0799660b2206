/*
 * Holds the one installed theme and carries appearance changes into its active palette. A new slot
 * or mode is stored first; then `start_transition` blends from the current palette to the resolved
 * target in timed steps, while `set_mode_now` assigns the target directly. Both ways raise
 * `epoch`, which makes steps still pending from an earlier change drop out, and both repaint
 * through `refresh`. `install` has to run before `global`.
 */
#include "vorn-widgets/theme/theme.hpp"

#include <QApplication>
#include <QWidget>

#include <memory>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"

namespace vorn_widgets::theme {

namespace log = vorn_platform::logging;

namespace {
constexpr const char* target = "vorn_widgets::theme";
std::unique_ptr<Theme>& slot() {
    static std::unique_ptr<Theme> theme;
    return theme;
}
}  // namespace

const char* mode_text(ThemeMode mode) { return mode == ThemeMode::Dark ? "Dark" : "Light"; }

Theme& Theme::global() {
    if (!slot()) vorn::contract_stop("no Theme: vorn_widgets::init has not run");
    return *slot();
}

bool Theme::is_installed() { return slot() != nullptr; }

// Plain `new`, because std::make_unique can't reach the private constructor. The earlier theme is
// destroyed here, so references taken from `global` before this call dangle.
void Theme::install() { slot().reset(new Theme); }

Palette Theme::resolve(ThemeMode m) const {
    const PaletteSlot& s = m == ThemeMode::Dark ? dark_slot : light_slot;
    if (s.owner) return *s.owner;
    return m == ThemeMode::Dark ? Palette::dark() : Palette::light();
}

void Theme::set_palette(ThemeMode m, PaletteSlot s) {
    log::info(target, "theme: {} palette -> {}", mode_text(m), s.text());
    (m == ThemeMode::Dark ? dark_slot : light_slot) = std::move(s);
    start_transition();
}

void Theme::set_mode(ThemeMode m) {
    log::info(target, "theme: mode -> {}", mode_text(m));
    mode = m;
    start_transition();
}

void Theme::set_mode_now(ThemeMode m) {
    log::info(target, "theme: mode -> {}, at once", mode_text(m));
    mode = m;
    // Without the new number a running transition would go on and overwrite the palette set below.
    ++epoch;
    palette = resolve(mode);
    refresh();
}

void Theme::start_transition() {
    const std::chrono::nanoseconds duration = reduced_motion ? std::chrono::milliseconds(1) : transition;
    const std::uint64_t own = ++epoch;
    auto& clock = vorn_qt::clock();
    // `from` is the palette as it stands, perhaps half mixed, so a change during a transition goes
    // on from there without a jump.
    clock.after(step, this, [this, own, from = palette, to = resolve(mode), start = clock.now(), duration] {
        transition_step(own, from, to, start, duration);
    });
}

void Theme::transition_step(std::uint64_t own, Palette from, Palette to, std::chrono::nanoseconds start,
                            std::chrono::nanoseconds duration) {
    if (epoch != own) return;  // a later change took over
    auto& clock = vorn_qt::clock();
    // Progress follows elapsed time, not a step count: a late step skips ahead and doesn't
    // lengthen the transition.
    const float t = vorn_qt::motion::progress(clock.now() - start, duration);
    palette = Palette::mix(from, to, vorn_qt::motion::ease_in_out_cubic(t));
    refresh();
    if (t < 1.0f)
        clock.after(step, this, [this, own, from = std::move(from), to = std::move(to), start, duration] {
            transition_step(own, from, to, start, duration);
        });
}

void Theme::refresh() {
    if (qApp)
        for (QWidget* w : QApplication::topLevelWidgets()) w->update();
    Q_EMIT changed();
}

}  // namespace vorn_widgets::theme
