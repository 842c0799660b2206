/*
 * Turns a Select into a square chevron button that lists entries and reports a pick by its value.
 * The base class keeps the options and the current value; set_entries and set_active only check or
 * convert and pass on. A pick travels from the changed signal to one log line and then to the
 * callback, if there is one.
 */
#include "vorn-widgets/navigation/overflow.hpp"

#include <QPainter>

#include <cmath>

#include "vorn-base/contract.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/paint.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::navigation::overflow {

namespace {
namespace log = vorn_platform::logging;
constexpr std::string_view target = "vorn_widgets::navigation::overflow";
}  // namespace

TabOverflowMenu::TabOverflowMenu(std::string_view id, std::vector<OverflowEntry> entries, QWidget* parent)
    : Select(id, {}, parent) {
    // One pick writes the menu's line and the strip's, nothing more.
    set_logs_picks(false);
    // Filled before the signal is connected, so setting up the list cannot be reported as a pick.
    set_entries(std::move(entries));
    connect(this, &Select::changed, this, [this](const forms::SelectOption& entry) {
        const std::string picked = entry.value.toStdString();
        log::info(target, "tab overflow menu {}: {}", vorn_qt::ids::debug_id(this).toStdString(), picked);
        if (on_select_) on_select_(picked);
    });
}

void TabOverflowMenu::check_entries(const std::vector<OverflowEntry>& entries) const {
    if (entries.empty())
        vorn::contract_stop("tab overflow menu " + vorn_qt::ids::debug_id(this).toStdString() +
                            " has no tabs");
}

void TabOverflowMenu::set_entries(std::vector<OverflowEntry> entries) {
    // Checked before the options are replaced, so an empty list stops the program and never
    // reaches the base class.
    check_entries(entries);
    set_options(std::move(entries));
}

void TabOverflowMenu::set_active(std::optional<std::string> id) {
    // No id clears the value, so no entry is current.
    set_value(id ? std::optional<QString>(QString::fromStdString(*id)) : std::nullopt);
}

// Four pixels per density step: a density value of 0 gives 20, 1 gives 24.
int TabOverflowMenu::side() { return 20 + 4 * static_cast<int>(th().density); }

QSize TabOverflowMenu::sizeHint() const { return {side(), side()}; }
QSize TabOverflowMenu::minimumSizeHint() const { return sizeHint(); }

void TabOverflowMenu::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    buttons::BoxLook look;
    // Without the pointer the same colour is used at zero alpha, so the box is see-through.
    look.background = hovered() ? pal.hover : pal.hover.alpha(0);
    // A ring that is always there keeps the layout still when focus arrives.
    look.border = hasFocus() ? pal.focus : pal.focus.alpha(0);
    look.radius = 6 * th().radius_scale;
    look.border_width = 1;
    buttons::paint_box(p, QRectF(rect()), look);
    const int px =
        static_cast<int>(std::lround(primitives::icon_px(primitives::IconSize::Medium) * th().text_scale));
    // Rounded to whole pixels to keep the icon sharp: a 15-pixel icon in a 24-pixel button would
    // start at 4.5 and is moved to 5.
    p.drawPixmap(QPointF(std::round((width() - px) / 2.0), std::round((height() - px) / 2.0)),
                 primitives::icon_pixmap(primitives::icon_path(primitives::IconName::ChevronDown), px,
                                         devicePixelRatioF(), pal.fg_muted.qcolor()));
}

}  // namespace vorn_widgets::navigation::overflow
