/*
 * Turns pointer events into engine mouse input or into changes of the view's own state. A left
 * press settles who owns the gesture: a graphic handle, a table border or the engine. Later moves
 * and releases follow that choice through the drag state and left_button_held on the view, and
 * what is left to the engine goes out through send_mouse. The wheel and the pinch make no mouse
 * events; they change the zoom or the scroll position.
 */
#include "vorn-lok/view/pointer.hpp"

#include <cmath>

#include "vorn-lok/view/border_drag.hpp"
#include "vorn-lok/view/handles.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/scroll.hpp"
#include "vorn-lok/view/zoom.hpp"

namespace vorn_lok::view {

namespace {

constexpr float kPixelsPerLine = 40;

void send_mouse(LokView& view, std::int32_t type, ViewPoint at, int clicks, std::int32_t buttons,
                Qt::KeyboardModifiers modifiers) {
    const auto [x, y] = view.view_point_at(at);
    view.push_input(input::Mouse{type, x, y, std::max(clicks, 1), buttons, engine_modifiers(modifiers)});
}

// Subtracts as unsigned because signed overflow is undefined in C++. A result out of range wraps:
// -2 minus 2147483647 gives 2147483647.
std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

std::int32_t engine_modifiers(Qt::KeyboardModifiers modifiers) {
    std::int32_t bits = 0;
    if (modifiers & Qt::ShiftModifier) bits |= 0x1000;
    if (modifiers & Qt::ControlModifier) bits |= 0x2000;
    if (modifiers & Qt::AltModifier) bits |= 0x4000;
    return bits;
}

// For lines only the sign counts, so a turn of three lines still moves one rung. For pixels the
// factors multiply: 20 pixels give about 1.105, and 20 back undo it, however the turn is split
// into events.
float wheel_zoom(float zoom, bool lines, float delta) {
    if (lines) return delta == 0 ? zoom : zoom_rung(zoom, delta > 0);
    return zoom * std::exp(delta / 200.0f);
}

void on_mouse_down(LokView& view, ViewPoint at, Qt::MouseButton button, int clicks,
                   Qt::KeyboardModifiers modifiers) {
    Q_EMIT view.focus_requested();
    switch (button) {
        case Qt::RightButton:
            view.context_menu_point = at;
            // Ends a left drag as far as the engine is concerned: moves with the left button still
            // down are no longer sent.
            view.left_button_held = false;
            send_mouse(view, kMouseDown, at, clicks, kRightButton, modifiers);
            return;
        case Qt::MiddleButton:
            view.context_menu_point.reset();
            view.left_button_held = false;
            send_mouse(view, kMouseDown, at, clicks, kMiddleButton, modifiers);
            return;
        case Qt::LeftButton:
            view.context_menu_point.reset();
            // The handle is tried before the border. A press that either takes is not sent to the
            // engine and does not set left_button_held, so its moves are not sent as a text drag.
            if (press_graphic_handle(view, at) || press_table_border(view, at)) return;
            view.left_button_held = true;
            send_mouse(view, kMouseDown, at, clicks, kLeftButton, modifiers);
            return;
        default:
            return;
    }
}

void on_mouse_move(LokView& view, ViewPoint at, Qt::MouseButtons pressed, Qt::KeyboardModifiers modifiers) {
    if (view.handle_drag) {
        move_graphic_handle(view, at);
        return;
    }
    if (track_table_border(view, at)) {
        Q_EMIT view.repaint_requested();
        return;
    }
    // Compared for equality, so a move with two buttons down sends nothing.
    if (pressed == Qt::LeftButton && view.left_button_held)
        send_mouse(view, kMouseMove, at, 1, kLeftButton, modifiers);
    else if (pressed == Qt::NoButton)
        send_mouse(view, kMouseMove, at, 1, 0, modifiers);
}

void on_mouse_up(LokView& view, ViewPoint at, Qt::MouseButton button, int clicks,
                 Qt::KeyboardModifiers modifiers) {
    // The border sees the release point before its drag is ended, so the drag ends where the
    // button came up.
    if (track_table_border(view, at)) {
        release_table_border(view);
        return;
    }
    if (view.handle_drag) {
        release_graphic_handle(view, at);
        return;
    }
    std::int32_t buttons = 0;
    switch (button) {
        case Qt::LeftButton:
            view.left_button_held = false;
            buttons = kLeftButton;
            break;
        case Qt::RightButton:
            buttons = kRightButton;
            break;
        case Qt::MiddleButton:
            buttons = kMiddleButton;
            break;
        default:
            return;
    }
    send_mouse(view, kMouseUp, at, clicks, buttons, modifiers);
}

void on_mouse_up_out(LokView& view, ViewPoint at, Qt::MouseButton button, int clicks,
                     Qt::KeyboardModifiers modifiers) {
    if (button != Qt::LeftButton) return;
    // A release outside counts only for a gesture that began in the view; without it the engine or
    // the drag would be left waiting for its end.
    if (view.left_button_held || view.handle_drag || view.border_drag)
        on_mouse_up(view, at, button, clicks, modifiers);
}

void on_scroll_wheel(LokView& view, ViewPoint at, QPointF pixels, QPointF lines, bool control) {
    const bool by_lines = pixels.isNull();
    if (control) {
        const float delta = static_cast<float>(by_lines ? lines.y() : pixels.y());
        // A purely sideways line turn with Control leaves the zoom alone.
        if (by_lines && delta == 0) return;
        view.set_zoom(at, wheel_zoom(view.geometry.zoom, by_lines, delta));
        return;
    }
    const QPointF d = by_lines ? lines * kPixelsPerLine : pixels;
    const float zoom = view.geometry.zoom;
    // The division by zoom keeps the page moving with the pointer's distance: one line step is 40
    // pixels, so 600 units at zoom 1 and 300 at zoom 2. A positive delta lowers the scroll
    // position.
    view.geometry.scroll_x =
        wrapping_sub(view.geometry.scroll_x, round_saturated(float(d.x()) * 15.0f / zoom));
    view.geometry.scroll_y =
        wrapping_sub(view.geometry.scroll_y, round_saturated(float(d.y()) * 15.0f / zoom));
    // The subtractions above check no bounds, so this has to come before the repaint.
    view.clamp_scroll();
    Q_EMIT view.repaint_requested();
}

QPointF sideways_wheel(QPointF delta, bool shift) {
    if (!shift || delta.x() != 0) return delta;
    return {delta.y(), 0};
}

void on_pinch(LokView& view, ViewPoint at, float delta) {
    // The delta is relative to the current zoom: 0.1 takes 1.5 to 1.65.
    view.set_zoom(at, view.geometry.zoom * (1 + delta));
}

}  // namespace vorn_lok::view
