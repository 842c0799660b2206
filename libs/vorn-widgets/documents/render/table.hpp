#pragma once
// Lists (markers by nesting depth, task boxes) and tables (a head row, body rows, column alignment) of
// rendered markdown. Their items and cells are drawn with the same context, so ids run on through them.
#include <QWidget>

#include <string_view>

#include "vorn-widgets/documents/render/context.hpp"

namespace vorn_widgets::documents::render {

// The bullet of a list that starts at nesting `depth` (0: not inside another list).
std::string_view bullet(std::uint32_t depth);

QWidget* render_list(RenderContext& context, const tree::List& list);
QWidget* render_table(RenderContext& context, const tree::Table& table);

}  // namespace vorn_widgets::documents::render
