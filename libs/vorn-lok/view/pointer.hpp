#pragma once
// Pointer input over the document view: presses, moves and releases become engine mouse events unless a
// graphic handle or a table border takes them; the wheel scrolls, or zooms with Control; a pinch zooms.
//
// The view widget calls these from its event handlers with the event's data, positions in the widget's
// logical pixels mapped to the window (the same space as `LokView::viewport`):
//   mousePressEvent:   on_mouse_down(view, pos, e->button(), clicks, e->modifiers())
//   mouseMoveEvent:    on_mouse_move(view, pos, e->buttons(), e->modifiers())
//   mouseReleaseEvent: inside the view on_mouse_up(...), outside it on_mouse_up_out(...)
//   wheelEvent:        on_scroll_wheel(view, pos, e->pixelDelta(), e->angleDelta() / 120.0, ctrl)
//   pinch gesture:     on_pinch(view, pos, delta)
// `clicks` is the press count (1, 2 on a double click, 3 on a triple one); 0 counts as 1.
#include <QPointF>
#include <Qt>

#include <cstdint>

#include "vorn-lok/view/geometry.hpp"

namespace vorn_lok::view {

class LokView;

// Engine mouse event types and buttons.
inline constexpr std::int32_t kMouseDown = 0;
inline constexpr std::int32_t kMouseUp = 1;
inline constexpr std::int32_t kMouseMove = 2;
inline constexpr std::int32_t kLeftButton = 1;
inline constexpr std::int32_t kMiddleButton = 2;
inline constexpr std::int32_t kRightButton = 4;

// Shift 0x1000, Control 0x2000, Alt 0x4000; the platform and keypad modifiers are not sent.
std::int32_t engine_modifiers(Qt::KeyboardModifiers modifiers);

// The zoom a Control wheel turn gives: one rung of the ladder per line step, or a smooth factor for pixels.
float wheel_zoom(float zoom, bool lines, float delta);

void on_mouse_down(LokView& view, ViewPoint at, Qt::MouseButton button, int clicks,
                   Qt::KeyboardModifiers modifiers);
void on_mouse_move(LokView& view, ViewPoint at, Qt::MouseButtons pressed, Qt::KeyboardModifiers modifiers);
void on_mouse_up(LokView& view, ViewPoint at, Qt::MouseButton button, int clicks,
                 Qt::KeyboardModifiers modifiers);
void on_mouse_up_out(LokView& view, ViewPoint at, Qt::MouseButton button, int clicks,
                     Qt::KeyboardModifiers modifiers);
// Pixels when the platform gives them (touchpads), else line steps.
void on_scroll_wheel(LokView& view, ViewPoint at, QPointF pixels, QPointF lines, bool control);
void on_pinch(LokView& view, ViewPoint at, float delta);
// Shift turns a plain up-and-down wheel sideways, as desktop programs do, so that a mouse reaches the parts
// of a page wider than the view; a delta that already moves sideways is kept.
QPointF sideways_wheel(QPointF delta, bool shift);

}  // namespace vorn_lok::view
