#pragma once
// Submenu pointer aim: on every pointer move over a menu row it decides whether the row is marked now,
// marked after a short delay, or left alone because the pointer is heading into the open submenu (inside the
// triangle from the previous pointer position to the submenu panel's near edge). Rows with a submenu open
// it once the pointer has rested on them for the open delay.
//
//     // a row's pointer-move listener, while its hit area is the hovered one
//     aim::track_pointer(open, rows, {level, row, 0}, row_is_submenu, pos.x(), pos.y());
//     // its hover-end listener
//     open->unhover(level, row, 0);
#include <chrono>

#include "vorn-widgets/menus/open.hpp"

namespace vorn_widgets::menus::aim {

// How long a row crossed inside the aim triangle waits before it takes the mark.
inline constexpr std::chrono::milliseconds aim_wait{300};
// How long the pointer rests on a submenu row before its submenu opens.
inline constexpr std::chrono::milliseconds open_delay{150};

// One pointer move over `target` at window position (x, y). `opens_submenu`: the target is a row with a
// submenu (false for buttons and other rows).
void track_pointer(menu::Open& open, const model::Menu& rows, menu::Target target, bool opens_submenu,
                   float x, float y);
// Starts the one waiting timer for `target`: after `delay`, when the pointer still hovers it, the target is
// marked with its submenu opened.
void start_wait(menu::Open& open, const model::Menu& rows, menu::Target target,
                std::chrono::nanoseconds delay);

// Whether `p` lies inside the triangle a, b, c or on its edges.
bool inside_triangle(menu::Point a, menu::Point b, menu::Point c, menu::Point p);

}  // namespace vorn_widgets::menus::aim
