/*
 * Turns parsed lists and tables into nested boxes. A list becomes a column of lines, each a marker
 * box beside a content box; a table becomes a framed column of rows whose cells share the width
 * equally. Items and cells are filled by render_blocks with the caller's context, and
 * context.list_depth tells a list inside an item how deep it lies.
 */
#include "vorn-widgets/documents/render/table.hpp"

#include <fmt/format.h>

#include "vorn-widgets/documents/render/boxes.hpp"
#include "vorn-widgets/documents/render/text.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::documents::render {

namespace {


// A task item shows an icon instead of a number or bullet but still uses up its index: in a list
// starting at 1, a task at index 1 leaves "1." and "3." around it.
QWidget* marker(const tree::List& list, const tree::Item& item, std::size_t index, std::uint32_t depth) {
    const theme::Palette& p = th().palette;
    if (item.checked) {
        auto* box = new primitives::Icon(*item.checked ? primitives::IconName::SquareCheck
                                                       : primitives::IconName::Square);
        box->setObjectName(*item.checked ? "checked" : "unchecked");
        box->set_color(*item.checked ? p.focus : p.fg_subtle);
        return box;
    }
    auto* text = new InlineText;
    text->setObjectName("marker");
    text->set_content(list.ordered ? fmt::format("{}.", list.start + index) : std::string(bullet(depth)), {},
                      {}, {});
    set_text_colour(text, p.fg_muted);
    return text;
}

// A box that takes an equal share of its row whatever its content, and may shrink below it.
void share_width(QWidget* widget) {
    // Ignored makes the layout disregard the size hint, so a long text cannot widen its column.
    // The equal stretch then splits the row evenly, and height-for-width lets the row grow as the
    // text wraps.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    policy.setHeightForWidth(true);
    widget->setSizePolicy(policy);
}

Box* cell(RenderContext& context, const tree::Cell& blocks, tree::ColumnAlign align, bool head) {
    auto* box = new Box(false, 0);
    share_width(box);
    box->set_padding(rem(0.75), rem(0.375), rem(0.75), rem(0.375));
    if (head) {
        set_font_weight(box, 500);
        set_text_colour(box, th().palette.fg_muted);
    }
    auto* content = new Box(true, rem(0.25));
    for (QWidget* child : render_blocks(context, blocks)) content->add(child);
    const Qt::Alignment place = align == tree::ColumnAlign::Right    ? Qt::AlignRight
                                : align == tree::ColumnAlign::Center ? Qt::AlignHCenter
                                                                     : Qt::AlignLeft;
    // Maximum keeps the content at or below its natural width, which leaves spare room for the
    // alignment to act on. Left-aligned content takes a stretch of 1 and fills the cell instead.
    if (place != Qt::AlignLeft) content->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    box->add(content, place == Qt::AlignLeft ? 1 : 0, place | Qt::AlignTop);
    return box;
}

Box* row(RenderContext& context, const std::vector<tree::Cell>& cells,
         const std::vector<tree::ColumnAlign>& align, bool head) {
    auto* r = new Box(false, 0);
    // There may be fewer alignments than cells: with one alignment and three cells, the cells at 1
    // and 2 fall back to Left.
    for (std::size_t c = 0; c < cells.size(); ++c)
        r->add(cell(context, cells[c], c < align.size() ? align[c] : tree::ColumnAlign::Left, head), 1);
    return r;
}

}  // namespace

std::string_view bullet(std::uint32_t depth) {
    switch (depth) {
        case 0:
            return "\u2022";
        case 1:
            return "\u25E6";
        default:
            return "\u25AA";
    }
}

QWidget* render_list(RenderContext& context, const tree::List& list) {
    // The items' blocks are rendered at depth + 1 while the markers use this list's own depth. The
    // old value is put back at the end, so a list that follows this one gets the same bullet
    // again.
    const std::uint32_t depth = context.list_depth;
    context.list_depth = depth + 1;
    auto* column = new Box(true, rem(0.25));
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const tree::Item& item = list.items[i];
        auto* line = new Box(false, rem(0.5));
        auto* mark = new Box(false, 0);
        mark->setMinimumWidth(static_cast<int>(rem(1.25)));
        mark->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        mark->box_layout()->addStretch(1);
        mark->add(marker(list, item, i, depth), 0, Qt::AlignTop);
        line->add(mark, 0, Qt::AlignTop);
        auto* content = new Box(true, rem(0.25));
        share_width(content);
        // An item without a task box holds no value, which compares unequal to true, so only
        // ticked items are muted.
        if (item.checked == true) set_text_colour(content, th().palette.fg_subtle);
        for (QWidget* child : render_blocks(context, item.blocks)) content->add(child);
        line->add(content, 1);
        column->add(line);
    }
    context.list_depth = depth;
    return column;
}

QWidget* render_table(RenderContext& context, const tree::Table& table) {
    auto* frame = new Box(true, 0);
    frame->setObjectName("table");
    frame->set_radius(rem(0.375) * th().radius_scale);
    frame->set_border(Border{th().palette.border, 1, 1, 1, 1});
    Box* head = row(context, table.head, table.align, true);
    frame->add(head);
    frame->set_band(head, th().palette.hover);
    for (const tree::Row& cells : table.rows) {
        Box* body = row(context, cells, table.align, false);
        body->set_border(Border{th().palette.border, 0, 1, 0, 0});
        frame->add(body);
    }
    return frame;
}

}  // namespace vorn_widgets::documents::render
