#pragma once
// Dragging a table's column and row borders: the borders of the pushed table layout, the hit test, the
// drag with its limits and the release that sends one revision-bound border move. Called by the pointer
// code (pointer.hpp) and, while a drag lasts, by a window-wide pointer-move listener.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/view/geometry.hpp"

namespace vorn_lok::view {

class LokView;

enum class BorderKind : std::uint16_t {
    ColumnLeft = 0,
    ColumnMiddle = 1,
    ColumnRight = 2,
    RowMiddle = 3,
    RowRight = 4
};

// "column-left", "column-middle", "column-right", "row-middle", "row-right".
std::string_view border_kind_name(BorderKind kind);
inline bool is_column_border(BorderKind kind) { return kind <= BorderKind::ColumnRight; }

struct TableBorder {
    BorderKind kind = BorderKind::ColumnLeft;
    std::uint16_t index = 0;      // the entry's place in its axis (hidden ones counted); 0 for the edges
    std::int32_t position = 0;    // twips across the axis
    std::int32_t span_start = 0;  // twips along the other axis
    std::int32_t span_end = 0;
    std::int32_t gap = 0;  // to the nearer neighbour; 2147483647 without one
    bool operator==(const TableBorder&) const = default;
};

// A border held with the left button; the layout is the one at the press.
struct BorderDrag {
    client::TableSelection layout;
    client::DocHandle bound;
    BorderKind kind = BorderKind::ColumnLeft;
    std::uint16_t index = 0;
    std::int32_t grab_offset = 0;
    std::int32_t start = 0;
    std::int32_t current = 0;
};

// Column borders first, then row borders.
std::vector<TableBorder> table_borders(const client::TableSelection& layout);
// The move a border may make of the requested one: within its limits and never against the request.
std::int32_t clamp_border_move(const client::TableSelection& layout, BorderKind kind, std::uint16_t index,
                               std::int32_t requested);

// The first border within reach of a window point; none without a table layout.
std::optional<TableBorder> hit_table_border(const LokView& view, ViewPoint at);
// A left press: whether a border took it.
bool press_table_border(LokView& view, ViewPoint at);
// Hover: sets the border pointer and answers false; during a drag: follows the point and answers true.
bool track_table_border(LokView& view, ViewPoint at);
// Ends the drag with one border move bound to the layout's revision, or a notice when the move is refused.
void release_table_border(LokView& view);

}  // namespace vorn_lok::view
