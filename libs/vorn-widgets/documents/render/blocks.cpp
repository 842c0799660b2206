// The drawing of every block kind of the document tree; lists, tables, code and inline text have files of
// their own.
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

#include <fmt/format.h>

#include "vorn-widgets/documents/diagram.hpp"
#include "vorn-widgets/documents/picture.hpp"
#include "vorn-widgets/documents/render/boxes.hpp"
#include "vorn-widgets/documents/render/code.hpp"
#include "vorn-widgets/documents/render/context.hpp"
#include "vorn-widgets/documents/render/table.hpp"
#include "vorn-widgets/documents/render/text.hpp"
#include "vorn-widgets/navigation/toc.hpp"
#include "vorn-widgets/primitives/icon.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/latex.hpp"

namespace vorn_widgets::documents::render {

namespace {


// Plain text in the inherited font and colour.
QWidget* plain_text(const std::string& text) {
    auto* element = new InlineText;
    element->set_content(text, {}, {}, {});
    return element;
}

// Calls back into render_blocks(), so blocks nest to whatever depth the tree has, and the nested
// ones draw their ids from the same context.
Box* column_of(RenderContext& context, const tree::Blocks& blocks, qreal gap) {
    auto* column = new Box(true, gap);
    for (QWidget* child : render_blocks(context, blocks)) column->add(child);
    return column;
}

QWidget* render_heading(RenderContext& context, const tree::Heading& heading) {
    // Taken even when there are no sections, so a heading's number depends only on its place in
    // the document. It is counted apart from the ids of child_id().
    const std::uint32_t number = context.next_heading++;
    static constexpr qreal depth_factor[] = {2.25, 1.75, 1.5, 1.25, 1.0, 1.0};
    // The clamp keeps the index inside the table for a depth outside 1 to 6. With a base of 16 px,
    // depth 2 gives 16 * 1.75 = 28 px and depth 9 counts as 6, giving 16 px.
    const qreal px = base_font_px(context) * depth_factor[std::clamp<int>(heading.depth, 1, 6) - 1];
    auto* box = new Box(true, 0);
    box->set_padding(0, rem(0.5), 0, 0);
    set_font_px(box, px);
    set_font_weight(box, 700);
    set_line_height(box, 1.3);
    // Depths 5 and 6 have the same size, so the muted colour is what sets depth 6 apart.
    set_text_colour(box, heading.depth == 6 ? th().palette.fg_muted : th().palette.fg);
    box->add(render_text(context, heading.text));
    if (!context.sections) return box;
    // The anchor wraps the finished box, and the caller then gets the anchor in the box's place.
    auto* anchor = new navigation::toc::Anchor(fmt::format("heading-{}", number), context.sections);
    anchor->add(box);
    return anchor;
}

QWidget* render_math(RenderContext& context, const tree::Math& math) {
    auto* row = new Box(false, 0);
    row->set_padding(0, rem(0.5), 0, rem(0.5));
    // A formula that does not parse shows the typesetter's error view in place of its picture.
    auto* formula = new typography::math::Latex(child_id(context, "math"), math.tex);
    formula->set_display(true);
    // Set to Base whatever text size the context carries.
    formula->set_size(typography::TextSize::Base);
    row->add(formula, 0, Qt::AlignHCenter);
    return row;
}

// The holder of a picture inside a link: a pointing hand, and a click opens the link.
class LinkedHolder : public Box {
  public:
    LinkedHolder(std::string url, LinkHandler on_link)
        : Box(true, 0), url_(std::move(url)), on_link_(std::move(on_link)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The position is tested on release, so dragging off the picture before letting go cancels
        // the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            open_link(url_, on_link_);
    }
    // The default handler ignores a press, which would pass it on to the parent widget.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

  private:
    // The address and handler are the holder's own copies: a click comes long after the render
    // context, a local of MarkdownRenderer::rebuild(), is gone.
    std::string url_;
    LinkHandler on_link_;
};

QWidget* render_image(RenderContext& context, const tree::Image& image) {
    Box* holder = image.link ? new LinkedHolder(*image.link, context.on_link) : new Box(true, 0);
    // The two ids are taken in separate statements to fix their order: if the counter stands at 4,
    // these are image-4 and picture-5.
    holder->setObjectName(child_id(context, "image"));
    const QString picture_id = child_id(context, "picture");
    // Aligned left, the picture keeps its own width instead of being stretched across the column.
    holder->add(new picture::Picture(QString::fromStdString(image.alt), QString::fromStdString(image.url),
                                     picture_id, context.base),
                0, Qt::AlignLeft);
    return holder;
}

QWidget* render_footnote(RenderContext& context, const tree::Footnote& footnote) {
    auto* row = new Box(false, rem(0.5));
    // Three quarters of a rem times the text scale, independent of the size set in the context.
    set_font_px(row, 12.0 / 16 * rem(1) * th().text_scale);
    set_text_colour(row, th().palette.fg_muted);
    QWidget* label = plain_text(fmt::format("[{}]", footnote.label));
    // The label keeps its natural width, and the body takes the rest.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->add(label, 0, Qt::AlignTop);
    Box* body = column_of(context, footnote.blocks, rem(0.5));
    // Ignoring the body's width hint keeps a long line from widening the row; with the stretch of
    // 1 it fills what the label leaves.
    body->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->add(body, 1);
    return row;
}

struct AlertLook {
    theme::Hsla colour;
    primitives::IconName icon;
    const char* title;
};

// Caution leaves the switch and shares the final return, which also gives every path through the
// function a value.
AlertLook alert_look(tree::AlertKind kind) {
    const theme::Palette& p = th().palette;
    switch (kind) {
        case tree::AlertKind::Note:
            return {p.info, primitives::IconName::Info, "Note"};
        case tree::AlertKind::Tip:
            return {p.success, primitives::IconName::Lightbulb, "Tip"};
        case tree::AlertKind::Important:
            return {p.syntax.keyword, primitives::IconName::MessageSquareWarning, "Important"};
        case tree::AlertKind::Warning:
            return {p.warning, primitives::IconName::TriangleAlert, "Warning"};
        case tree::AlertKind::Caution:
            break;
    }
    return {p.danger, primitives::IconName::OctagonAlert, "Caution"};
}

QWidget* render_alert(RenderContext& context, const tree::Alert& alert) {
    const AlertLook look = alert_look(alert.kind);
    auto* box = new Box(true, rem(0.25));
    box->set_border(Border{look.colour, 2, 0, 0, 0});
    box->set_padding(rem(1), rem(0.25), 0, rem(0.25));
    auto* header = new Box(false, rem(0.5));
    header->setObjectName("alert-header");
    set_font_weight(header, 500);
    set_text_colour(header, look.colour);
    auto* icon = new primitives::Icon(look.icon);
    icon->set_color(look.colour);
    header->add(icon, 0, Qt::AlignVCenter);
    header->add(plain_text(look.title), 1, Qt::AlignVCenter);
    box->add(header);
    Box* body = column_of(context, alert.blocks, rem(0.5));
    // The accent colour belongs to the header alone. The body is given the normal text colour
    // explicitly, so it does not depend on what an enclosing block passes down.
    set_text_colour(body, th().palette.fg);
    box->add(body);
    return box;
}

QWidget* render_contents(RenderContext& context, const tree::Contents& contents) {
    auto* column = new Box(true, rem(0.25));
    std::uint8_t least = 0;
    // min_element() returns the end iterator for an empty list, which must not be dereferenced.
    if (!contents.entries.empty())
        least = std::min_element(contents.entries.begin(), contents.entries.end(),
                                 [](const auto& a, const auto& b) { return a.depth < b.depth; })
                    ->depth;
    for (const tree::ContentsEntry& entry : contents.entries) {
        auto* row = new Box(true, 0);
        row->setObjectName(child_id(context, "toc"));
        set_text_colour(row, th().palette.fg_muted);
        // Indents count from the shallowest entry, so a document that starts at depth 2 is not
        // pushed right: depths 2, 3 and 4 get 0, 1 and 2 rem. The cap of 5 rem leaves room for the
        // titles of deep entries.
        row->set_padding(rem(std::min(entry.depth - least, 5)), 0, 0, 0);
        row->add(plain_text(entry.title));
        column->add(row);
    }
    return column;
}

QWidget* render_quote(RenderContext& context, const tree::Quote& quote) {
    Box* box = column_of(context, quote.blocks, rem(0.5));
    box->set_border(Border{th().palette.border_strong, 2, 0, 0, 0});
    box->set_padding(rem(1), 0, 0, 0);
    set_text_colour(box, th().palette.fg_muted);
    return box;
}

QWidget* render_rule() {
    auto* outer = new Box(true, 0);
    outer->set_padding(0, rem(0.5), 0, rem(0.5));
    // This box has no children; its thickness is the 2 pixels that set_border() reserves in the
    // layout margins.
    auto* line = new Box(true, 0);
    line->set_border(Border{th().palette.border_strong, 0, 2, 0, 0});
    line->setObjectName("rule");
    outer->add(line);
    return outer;
}

}  // namespace

// The counter is shared by all names and moves on with each call, so an added, dropped or
// reordered call changes every later id in the drawing.
QString child_id(RenderContext& context, std::string_view name) {
    return QString::fromStdString(fmt::format("{}-{}", name, context.next_id++));
}

// The result may be fractional: a 13 px step at a scale of 1.5 gives 19.5, which set_font_px()
// rounds to 20. Headings multiply the unrounded value.
qreal base_font_px(const RenderContext& context) {
    return typography::text_size_px(context.size) * th().text_scale;
}

// Dispatches at compile time on the block's type. The widgets built here have no parent yet; the
// caller must add them to a layout or box, which then takes ownership.
QWidget* render_block(RenderContext& context, const tree::Block& block) {
    return std::visit(
        [&](const auto& b) -> QWidget* {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, tree::Paragraph>) {
                auto* box = new Box(true, 0);
                set_text_colour(box, th().palette.fg);
                box->add(render_text(context, b.text));
                return box;
            } else if constexpr (std::is_same_v<T, tree::Heading>) {
                return render_heading(context, b);
            } else if constexpr (std::is_same_v<T, tree::Quote>) {
                return render_quote(context, b);
            } else if constexpr (std::is_same_v<T, tree::Code>) {
                return render_code_block(context, b);
            } else if constexpr (std::is_same_v<T, tree::List>) {
                return render_list(context, b);
            } else if constexpr (std::is_same_v<T, tree::Table>) {
                return render_table(context, b);
            } else if constexpr (std::is_same_v<T, tree::Rule>) {
                return render_rule();
            } else if constexpr (std::is_same_v<T, tree::Math>) {
                return render_math(context, b);
            } else if constexpr (std::is_same_v<T, tree::Image>) {
                return render_image(context, b);
            } else if constexpr (std::is_same_v<T, tree::Footnote>) {
                return render_footnote(context, b);
            } else if constexpr (std::is_same_v<T, tree::Alert>) {
                return render_alert(context, b);
            } else {
                // A block kind added to the tree without a branch above stops the build here
                // instead of being drawn as contents.
                static_assert(std::is_same_v<T, tree::Contents>);
                return render_contents(context, b);
            }
        },
        static_cast<const tree::Block::variant&>(block));
}

// Blocks are drawn strictly in document order, because each takes its ids and heading numbers from
// the context as it goes.
std::vector<QWidget*> render_blocks(RenderContext& context, const tree::Blocks& blocks) {
    std::vector<QWidget*> out;
    out.reserve(blocks.size());
    for (const tree::Block& block : blocks) out.push_back(render_block(context, block));
    return out;
}

}  // namespace vorn_widgets::documents::render
