/*
 * Lets the user drag one of the eight handles around a selected graphic. A press that hits a
 * handle starts the drag, moves update its current point, and the release sends the engine a
 * single input with start and end. The drag held in the view links the three steps; without one,
 * moves and releases do nothing.
 */
#include "vorn-lok/view/handles.hpp"

#include <cmath>

#include "vorn-lok/view/lok_view.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::view {

namespace logging = vorn_platform::logging;

// Runs row by row from the top left and skips the middle, so 0 is top left and 7 bottom right.
// Halves drop the remainder: x 100 and width 51 put the middle at 125.
std::array<TwipPoint, 8> handle_points(const client::TwipRect& g) {
    // Sums wrap at 32 bits rather than overflow on whatever the engine reports.
    const auto at = [](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(std::int64_t(a) + b);
    };
    const std::int32_t left = g.x;
    const std::int32_t top = g.y;
    const std::int32_t middle = at(g.x, g.width / 2);
    const std::int32_t centre = at(g.y, g.height / 2);
    const std::int32_t right = at(g.x, g.width);
    const std::int32_t bottom = at(g.y, g.height);
    return {TwipPoint{left, top},      TwipPoint{middle, top},   TwipPoint{right, top},
            TwipPoint{left, centre},   TwipPoint{right, centre}, TwipPoint{left, bottom},
            TwipPoint{middle, bottom}, TwipPoint{right, bottom}};
}

bool press_graphic_handle(LokView& view, ViewPoint at) {
    if (!view.graphic_selection) return false;
    const float reach = view.geometry.handle_size;
    const auto points = handle_points(*view.graphic_selection);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ViewPoint h = view.window_point_of(points[i].x, points[i].y);
        // Each axis is tested alone, so a reach of 6 makes a 12 pixel square around the handle.
        // Where squares overlap, the lowest index wins.
        if (std::abs(h.x - at.x) > reach || std::abs(h.y - at.y) > reach) continue;
        logging::info("vorn_lok::view::handles", "lok: handle {} grabbed", i);
        // The drag starts at the handle's exact point, not at the pointer.
        view.handle_drag = HandleDrag{i, points[i], points[i]};
        Q_EMIT view.repaint_requested();
        return true;
    }
    return false;
}

void move_graphic_handle(LokView& view, ViewPoint at) {
    if (!view.handle_drag) return;
    const auto [x, y] = view.view_point_at(at);
    view.handle_drag->current = {x, y};
    Q_EMIT view.repaint_requested();
}

void release_graphic_handle(LokView& view, ViewPoint at) {
    if (!view.handle_drag) return;
    // Takes the drag out before the input is pushed, so a second release sends nothing.
    const HandleDrag drag = *std::exchange(view.handle_drag, std::nullopt);
    const auto [x, y] = view.view_point_at(at);
    logging::info("vorn_lok::view::input", "lok: handle released");
    // Ends at the release point, not at the last move, so a release with no move before it still
    // sends a drag.
    view.push_input(input::GraphicDrag{drag.grabbed.x, drag.grabbed.y, x, y});
    Q_EMIT view.repaint_requested();
}

}  // namespace vorn_lok::view
