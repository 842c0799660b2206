#pragma once
// The office windows' zoom: Zoom In, Zoom Out and Actual Size as actions with keys and View-menu items, and
// the status-bar control, each turned into one step of the active tab's view. The ladder and the limits
// are the view's.
//
//   bind_zoom_keys();
//   view_menu.item(...) for each of zoom_menu_items(false);
//   draw_zoom_control(host, *control);   // the window's redraw
#include <QPointer>

#include <cstdint>
#include <vector>

#include "vorn-office/lib/host.hpp"
#include "vorn-widgets/menus/model.hpp"
#include "vorn-widgets/shell/status.hpp"

namespace vorn_office::zoom {

// 0 zoom out, 1 zoom in, anything else actual size.
using ZoomStep = vorn_widgets::shell::status::ZoomStep;

inline constexpr std::string_view kZoomIn = "office::ZoomIn";
inline constexpr std::string_view kZoomOut = "office::ZoomOut";
inline constexpr std::string_view kActualSize = "office::ActualSize";

// "secondary-=", "secondary--" and "secondary-0" in the key context "office", in that order; zoom in also
// on "secondary-shift-+" (Shift with the = key) and "secondary-+" (the keypad's plus).
void bind_zoom_keys();
// Zoom In, Zoom Out, Actual Size (or "Fit Slide" with `fit_label`; it still dispatches Actual Size).
std::vector<vorn_widgets::menus::model::Row> zoom_menu_items(bool fit_label);

// One step of the active tab's view, then a redraw; nothing without an active tab.
void zoom_active_view(OfficeHost& host, ZoomStep step);

// The control's percent for a zoom factor: rounded half away from zero, kept within 0 … 2^32 − 1.
std::uint32_t zoom_percent(float factor);

// A step from the status-bar control; a window that has gone only logs.
void control_step(const QPointer<OfficeHost>& host, ZoomStep step);
// Shows the active view's percent in the control ("office-zoom") and routes its steps to the window.
void draw_zoom_control(OfficeHost& host, vorn_widgets::shell::status::ZoomControl& control);

}  // namespace vorn_office::zoom
