/*
 * Feeds keys, menu rows and the status-bar control into the zoom of the active tab's view. Keys
 * and menu rows carry action names, while the control calls back with a step. That step goes
 * through control_step to zoom_active_view, which changes the view and then tells the host. The
 * percent shown is read from the view's own factor at each draw, so no second copy is kept here.
 */
#include "vorn-office/zoom/zoom.hpp"

#include <cmath>
#include <limits>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"

namespace vorn_office::zoom {

namespace actions = vorn_qt::actions;
using vorn_widgets::menus::model::Row;

void bind_zoom_keys() {
    for (auto action : {kZoomIn, kZoomOut, kActualSize}) actions::declare(action);
    actions::keymap().bind("secondary-=", kZoomIn, "office");
    actions::keymap().bind("secondary--", kZoomOut, "office");
    actions::keymap().bind("secondary-0", kActualSize, "office");
    // "Ctrl++" as people type it: Shift with the = key, or the keypad's plus.
    actions::keymap().bind("secondary-shift-+", kZoomIn, "office");
    actions::keymap().bind("secondary-+", kZoomIn, "office");
}

std::vector<Row> zoom_menu_items(bool fit_label) {
    auto item = [](std::string_view key, std::string_view action) {
        return Row(office_text(key).toStdString()).set_action(std::string(action));
    };
    return {item("office.zoom.in", kZoomIn), item("office.zoom.out", kZoomOut),
            item(fit_label ? "office.zoom.fit" : "office.zoom.actual", kActualSize)};
}

void zoom_active_view(OfficeHost& host, ZoomStep step) {
    DocumentTab* tab = active_tab(host.office());
    // Returns before office_changed, so a step without a view causes no redraw.
    if (!tab || !tab->view) return;
    switch (static_cast<std::uint8_t>(step)) {
        case 0:
            tab->view->zoom_step(false);
            break;
        case 1:
            tab->view->zoom_step(true);
            break;
        default:
            tab->view->zoom_to(1.0f);
    }
    host.office_changed();
}

std::uint32_t zoom_percent(float factor) {
    // In single precision, as the factor is kept: 0.015 × 100 is 1.5 there and rounds to 2.
    const float percent = std::round(factor * 100.0f);
    if (!(percent > 0)) return 0;  // negative, zero and NaN
    // The 32-bit maximum becomes 4294967296 as a float, so >= catches every value the cast below
    // could not hold; casting such a float is undefined.
    if (percent >= static_cast<float>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(percent);
}

void control_step(const QPointer<OfficeHost>& host, ZoomStep step) {
    if (!host)
        return vorn_platform::logging::warn("vorn_office::zoom", "office: zoom without a window: {}",
                                            "entity released");
    zoom_active_view(*host, step);
}

void draw_zoom_control(OfficeHost& host, vorn_widgets::shell::status::ZoomControl& control) {
    DocumentTab* tab = active_tab(host.office());
    const float factor = tab && tab->view ? tab->view->geometry.zoom : 1.0f;
    // The control may call back after the host is destroyed; the QPointer is null by then, which
    // control_step checks.
    QPointer<OfficeHost> weak(&host);
    control.controlled(zoom_percent(factor), [weak](ZoomStep step) { control_step(weak, step); });
}

}  // namespace vorn_office::zoom
