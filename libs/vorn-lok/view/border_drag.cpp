/*
 * Turns a pushed table layout into draggable borders and a finished drag into one "table.border"
 * command. A press hit-tests the borders and stores a copy of the layout in the view's
 * border_drag; tracking moves that drag within its limits, and the release clears it and pushes
 * the command. Without a held drag, tracking only sets the hover pointer and a release does
 * nothing. Sums are made in 64 bits and then wrapped or saturated to 32, because the positions
 * come from the engine.
 */
#include "vorn-lok/view/border_drag.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vorn-lok/commands.hpp"
#include "vorn-lok/view/borders.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/scroll.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::view {

namespace logging = vorn_platform::logging;

namespace {

constexpr std::string_view kBordersTarget = "vorn_lok::view::borders";
constexpr std::int32_t kMinimumCell = 40;  // twips a border keeps from its neighbour without edge bounds
constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

// An axis position plus the table's offset; wraps at 32 bits rather than overflow on what the engine sends.
std::int32_t at(std::int32_t offset, std::int32_t position) {
    // For example, 2147483647 plus 1 becomes -2147483648.
    return static_cast<std::int32_t>(std::int64_t(offset) + position);
}

const client::TableAxis& axis_of(const client::TableSelection& layout, BorderKind kind) {
    return is_column_border(kind) ? layout.columns : layout.rows;
}

bool is_middle(BorderKind kind) { return kind == BorderKind::ColumnMiddle || kind == BorderKind::RowMiddle; }

// Fills the gaps of one axis's borders from their positions, with the neighbour before the first when given.
void fill_gaps(std::vector<TableBorder>& borders, std::size_t from, std::optional<std::int32_t> leading) {
    std::vector<borders::BorderHandle> handles;
    for (std::size_t i = from; i < borders.size(); ++i)
        handles.push_back(
            {{static_cast<std::uint32_t>(borders[i].kind), borders[i].index}, borders[i].position});
    // The spans are written back by place, so this relies on getting one span per handle in the
    // handles' order.
    const auto spans = borders::border_spans(handles, leading, 0, 0);
    for (std::size_t i = 0; i < spans.size(); ++i) borders[from + i].gap = spans[i].span;
}

}  // namespace

std::string_view border_kind_name(BorderKind kind) {
    switch (kind) {
        case BorderKind::ColumnLeft:
            return "column-left";
        case BorderKind::ColumnMiddle:
            return "column-middle";
        case BorderKind::ColumnRight:
            return "column-right";
        case BorderKind::RowMiddle:
            return "row-middle";
        case BorderKind::RowRight:
            return "row-right";
    }
    // Reached only by a value outside the enumeration.
    return "column-left";
}

// Hidden entries get no border but still count in the index: with the second of three columns
// hidden, the middle borders carry 0 and 2. The index is what the engine is sent later, so it must
// not be renumbered.
std::vector<TableBorder> table_borders(const client::TableSelection& layout) {
    const auto& c = layout.columns;
    const auto& r = layout.rows;
    std::vector<TableBorder> borders;
    const std::int32_t row_top = at(r.table_offset, r.left);
    const std::int32_t row_bottom = at(r.table_offset, r.right);
    borders.push_back({BorderKind::ColumnLeft, 0, at(c.table_offset, c.left), row_top, row_bottom, 0});
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        if (c.entries[i].hidden) continue;
        borders.push_back({BorderKind::ColumnMiddle, static_cast<std::uint16_t>(i),
                           at(c.table_offset, c.entries[i].position), row_top, row_bottom, 0});
    }
    borders.push_back({BorderKind::ColumnRight, 0, at(c.table_offset, c.right), row_top, row_bottom, 0});
    // This must run before the rows are added, since fill_gaps takes everything up to the end of
    // the list and would treat row positions as neighbours of columns.
    fill_gaps(borders, 0, std::nullopt);
    const std::size_t rows_from = borders.size();
    const std::int32_t column_left = at(c.table_offset, c.left);
    const std::int32_t column_right = at(c.table_offset, c.right);
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        if (r.entries[i].hidden) continue;
        borders.push_back({BorderKind::RowMiddle, static_cast<std::uint16_t>(i),
                           at(r.table_offset, r.entries[i].position), column_left, column_right, 0});
    }
    borders.push_back({BorderKind::RowRight, 0, at(r.table_offset, r.right), column_left, column_right, 0});
    // Rows have no border at the table's top edge, so that edge is passed as the neighbour before
    // the first row border.
    fill_gaps(borders, rows_from, row_top);
    return borders;
}

std::int32_t clamp_border_move(const client::TableSelection& layout, BorderKind kind, std::uint16_t index,
                               std::int32_t requested) {
    const auto& axis = axis_of(layout, kind);
    // The table offset is left out: base and limits are both relative to it, and only their
    // difference is returned.
    std::int64_t base = 0;
    std::int64_t lo = kMin32;
    std::int64_t hi = kMax32;
    if (is_middle(kind)) {
        // An index past the entries allows no move.
        if (index >= axis.entries.size()) return 0;
        const auto& entry = axis.entries[index];
        base = entry.position;
        lo = entry.min;
        // Without edge limits the maximum is pulled in by 40 twips but never below the minimum.
        // With position 1000, min 500 and max 2000, a request of 1500 aims at 2500, is held at
        // 1960 and returns 960. With min 500 and max 520 the upper limit is 500, not 480.
        hi = axis.limits ? entry.max : std::max(entry.max - kMinimumCell, entry.min);
    } else if (kind == BorderKind::ColumnLeft) {
        base = axis.left;
        if (axis.limits) {
            lo = axis.limits->left_min;
            hi = axis.limits->left_max;
        } else {
            // Without limits the left edge may go outwards freely and stops 40 twips short of the
            // first entry, or of the right edge when there are no entries.
            hi = std::int64_t(axis.entries.empty() ? axis.right : axis.entries.front().position) -
                 kMinimumCell;
        }
    } else {
        // Serves both the right column edge and the bottom row edge, as axis_of has already picked
        // the axis.
        base = axis.right;
        if (axis.limits) {
            lo = axis.limits->right_min;
            hi = axis.limits->right_max;
        } else {
            lo = std::int64_t(axis.entries.empty() ? axis.left : axis.entries.back().position) + kMinimumCell;
        }
    }
    // Limits that contradict each other allow no move rather than one past what the engine accepts.
    if (lo > hi) return 0;
    const std::int64_t target = saturate32(base + requested);
    const std::int64_t clamped = target < lo ? lo : (target < hi ? target : hi);
    const std::int64_t moved = clamped - base;
    const auto sign = [](std::int64_t v) { return (v > 0) - (v < 0); };
    // A border that already lies outside its limits could be clamped against the request. At 100
    // with a lower limit of 200, a request of -10 would come out as +100, so the answer is 0; a
    // request of +10 does return 100.
    return sign(moved) == sign(requested) ? saturate32(moved) : 0;
}

std::optional<TableBorder> hit_table_border(const LokView& view, ViewPoint at) {
    if (!view.table) return std::nullopt;
    for (const auto& border : table_borders(view.table->table)) {
        // The reach is at most a quarter of the scaled gap to the nearer neighbour, so close
        // borders do not claim each other's points. A gap of 600 at zoom 1 gives 600 / 15 / 4 =
        // 10, or handle_size if that is smaller.
        const float reach = std::min(view.geometry.handle_size,
                                     static_cast<float>(border.gap) * view.geometry.zoom / 15.0f / 4.0f);
        // A column border is an upright line: x is measured against it, and y must lie between its
        // ends, widened by the reach. Row borders swap the two axes.
        if (is_column_border(border.kind)) {
            const ViewPoint top = view.window_point_of(border.position, border.span_start);
            const ViewPoint bottom = view.window_point_of(border.position, border.span_end);
            if (std::abs(at.x - top.x) <= reach && top.y - reach <= at.y && at.y <= bottom.y + reach)
                return border;
        } else {
            const ViewPoint left = view.window_point_of(border.span_start, border.position);
            const ViewPoint right = view.window_point_of(border.span_end, border.position);
            if (std::abs(at.y - left.y) <= reach && left.x - reach <= at.x && at.x <= right.x + reach)
                return border;
        }
    }
    return std::nullopt;
}

bool press_table_border(LokView& view, ViewPoint at) {
    auto border = hit_table_border(view, at);
    if (!border) return false;
    const auto [x, y] = view.view_point_at(at);
    logging::info(kBordersTarget, "lok: table border {} {} held", border_kind_name(border->kind),
                  border->index);
    const std::int32_t across = is_column_border(border->kind) ? x : y;
    // Clicks and pointer moves raise the document's revision without a new layout being pushed; while no
    // edit has run or waits since the layout came, it still holds at the newest revision the view has seen.
    client::DocHandle bound = view.table->bound;
    // If either condition fails, the handle keeps the layout's own revision. The maximum keeps the
    // stamp from going back when the view's revision is the lower one.
    if (view.edits_applied == view.table->edits && view.last_editing_input <= view.inputs_applied)
        bound.revision_stamp = std::max(bound.revision_stamp, view.revision);
    // The grab offset keeps the border from jumping to the pointer: a press at 1003 on a border at
    // 1000 stores 3. Start and current begin equal, so a release without any movement counts as no
    // move.
    view.border_drag = BorderDrag{view.table->table,
                                  bound,
                                  border->kind,
                                  border->index,
                                  saturate32(std::int64_t(across) - border->position),
                                  border->position,
                                  border->position};
    Q_EMIT view.repaint_requested();
    return true;
}

bool track_table_border(LokView& view, ViewPoint at) {
    if (!view.border_drag) {
        auto border = hit_table_border(view, at);
        if (!border)
            view.border_pointer.reset();
        else
            view.border_pointer = is_column_border(border->kind) ? Qt::SplitHCursor : Qt::SplitVCursor;
        return false;
    }
    auto& drag = *view.border_drag;
    const auto [x, y] = view.view_point_at(at);
    const std::int64_t across = is_column_border(drag.kind) ? x : y;
    // Measured from the start of the drag and not from the last position, so overshoot past a
    // limit does not add up. With start 1000 and grab offset 3, a pointer at 1053 requests 50.
    const std::int32_t requested = saturate32(across - drag.start - drag.grab_offset);
    drag.current =
        saturate32(std::int64_t(drag.start) + clamp_border_move(drag.layout, drag.kind, drag.index, requested));
    return true;
}

void release_table_border(LokView& view) {
    if (!view.border_drag) return;
    // The drag is cleared before anything is sent, so code run by the push or the notice finds no
    // border held.
    const BorderDrag drag = std::move(*std::exchange(view.border_drag, std::nullopt));
    const std::int64_t moved = std::int64_t(drag.current) - drag.start;
    const std::string_view name = border_kind_name(drag.kind);
    // Also the case when the limits allowed no movement; no command is sent.
    if (moved == 0) {
        logging::info(kBordersTarget, "lok: table border let go in place");
    } else {
        logging::info(kBordersTarget, "lok: table border {} {} moves {}", name, drag.index, moved);
        // The engine gets the signed distance in twips and not the new position, for example
        // "column-middle", "2", "-120".
        const std::vector<client::CommandCall> calls{
            {"table.border", {std::string(name), std::to_string(drag.index), std::to_string(moved)}}};
        auto checked = commands::collect_commands(calls);
        if (checked)
            view.push_input(input::Commands{drag.bound, std::move(*checked)});
        else
            Q_EMIT view.view_notice(
                fmt::format("the table border did not move: {}", checked.error().message));
    }
    Q_EMIT view.repaint_requested();
}

}  // namespace vorn_lok::view
