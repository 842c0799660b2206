/*
 * Decides on each pointer move whether the row under it takes the mark now or later. track_pointer
 * records position and hover, then either marks the row at once or calls start_wait; the waiting
 * timer checks the recorded hover again before it marks. The state lives in menu::Open, which
 * allows one pending wait for the whole menu.
 */
#include "vorn-widgets/menus/aim.hpp"

#include <QPointer>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_widgets::menus::aim {

namespace {

constexpr std::string_view target_name = "vorn_widgets::menus::aim";

float cross(menu::Point u, menu::Point v) { return u.x * v.y - u.y * v.x; }
menu::Point minus(menu::Point a, menu::Point b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

// Each cross product tells on which side of an edge p lies. Equal signs mean inside, for either
// winding, and zero is on the edge.
bool inside_triangle(menu::Point a, menu::Point b, menu::Point c, menu::Point p) {
    const float d1 = cross(minus(b, a), minus(p, a));
    const float d2 = cross(minus(c, b), minus(p, b));
    const float d3 = cross(minus(a, c), minus(p, c));
    // Comparisons with NaN are false, so a NaN never counts as inside.
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

void track_pointer(menu::Open& open, const model::Menu& rows, menu::Target target, bool opens_submenu,
                   float x, float y) {
    const menu::Point pointer{x, y};
    // Read before it is overwritten: the previous position is the triangle's tip, so every move
    // draws a new triangle.
    const std::optional<menu::Point> apex = open.aim_origin();
    open.set_aim_origin(pointer);
    open.set_hover(target);
    const auto& levels = open.levels();
    if (target.level >= levels.size()) return;
    const std::optional<model::Spot> mark = levels[target.level].mark;
    // Marking closes deeper levels, so a deeper level is always the submenu of this level's marked row.
    const bool deeper = target.level + 1 < levels.size();

    if (mark == model::Spot{target.row, target.column}) {
        if (opens_submenu && !deeper) {
            // A pending wait keeps running; restarting it on each small move would put off the
            // opening.
            if (!open.hover_timer_pending()) start_wait(open, rows, target, open_delay);
        } else {
            // Back on the marked row, a wait begun by a crossed row must not fire.
            open.cancel_hover_timer();
        }
        return;
    }

    if (deeper && apex) {
        const menu::Bounds sub = levels[target.level + 1].panel_bounds;
        if (!sub.is_zero()) {
            // The near edge faces the apex: the submenu's right side when it lies to the left.
            const float edge = sub.x < apex->x ? sub.x + sub.width : sub.x;
            if (inside_triangle(*apex, {edge, sub.y}, {edge, sub.y + sub.height}, pointer)) {
                vorn_platform::logging::debug(target_name, "menu: row {} of level {} waits on the aim",
                                              target.row, target.level);
                start_wait(open, rows, target, aim_wait);
                return;
            }
        }
    }

    open.cancel_hover_timer();
    open.mark(rows, target.level, target.row, target.column, false);
    if (opens_submenu) start_wait(open, rows, target, open_delay);
}

void start_wait(menu::Open& open, const model::Menu& rows, menu::Target target,
                std::chrono::nanoseconds delay) {
    // The callback holds its own copy of rows, and the QPointer turns null if the menu is
    // destroyed first.
    open.start_hover_timer(delay, [weak = QPointer<menu::Open>(&open), rows, target] {
        if (!weak) return;
        if (weak->hover() == target) {
            weak->cancel_hover_timer();
            weak->mark(rows, target.level, target.row, target.column, true);
        } else {
            vorn_platform::logging::debug(target_name, "menu: the pointer left row {} before it opened",
                                          target.row);
        }
    });
}

}  // namespace vorn_widgets::menus::aim
