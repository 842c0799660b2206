#pragma once
// Resizing a selected graphic by one of its eight handles: the press that grabs a handle, the moves the
// view follows locally and the release that sends one graphic drag to the engine. Called by the pointer
// code (pointer.hpp).
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/view/geometry.hpp"

namespace vorn_lok::view {

class LokView;

struct TwipPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const TwipPoint&) const = default;
};

// A handle held with the left button.
struct HandleDrag {
    std::size_t index = 0;  // 0 to 7
    TwipPoint grabbed;      // the handle's point at the press
    TwipPoint current;      // the pointer's last position
};

// The eight handle points: the corners and edge middles, top row first (halves toward zero).
std::array<TwipPoint, 8> handle_points(const client::TwipRect& graphic);

// A left press at a window point: whether a handle within `handle_size` pixels took it.
bool press_graphic_handle(LokView& view, ViewPoint at);
void move_graphic_handle(LokView& view, ViewPoint at);
// Ends the drag at the release point with one graphic drag to the engine.
void release_graphic_handle(LokView& view, ViewPoint at);

}  // namespace vorn_lok::view
