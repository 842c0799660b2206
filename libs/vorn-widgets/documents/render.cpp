#include "vorn-widgets/documents/render.hpp"

#include <QVBoxLayout>

#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-widgets/documents/markdown.hpp"
#include "vorn-widgets/documents/render/boxes.hpp"
#include "vorn-widgets/documents/render/context.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::documents::render {

namespace {
constexpr std::string_view target = "vorn_widgets::documents::render";
}

MarkdownRenderer::MarkdownRenderer(const QString& id, std::string source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), column_(new QVBoxLayout(this)) {
    setObjectName(id);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(static_cast<int>(rem(0.75)));
    column_->setAlignment(Qt::AlignTop);
    // A new appearance or text scale draws the same tree again in the new colours and sizes. The steps of an
    // appearance's transition are passed over: each would typeset every formula and draw every diagram anew.
    connect(&theme::Theme::global(), &theme::Theme::changed, this, [this] {
        const theme::Theme& theme = theme::Theme::global();
        if (theme.palette == theme.resolve(theme.mode)) rebuild();
    });
    parse();
}

MarkdownRenderer::~MarkdownRenderer() = default;

void MarkdownRenderer::set_source(std::string source) {
    if (source == source_) return;
    source_ = std::move(source);
    parse();
}

void MarkdownRenderer::set_on_link(LinkHandler on_link) {
    on_link_ = std::move(on_link);
    rebuild();
}

void MarkdownRenderer::set_sections(navigation::toc::Sections* sections) {
    sections_ = sections;
    rebuild();
}

void MarkdownRenderer::set_render_code(CodeRenderer render_code) {
    render_code_ = std::move(render_code);
    rebuild();
}

void MarkdownRenderer::set_base(std::optional<QString> base) {
    base_ = std::move(base);
    rebuild();
}

void MarkdownRenderer::set_size(typography::TextSize size) {
    size_ = size;
    rebuild();
}

void MarkdownRenderer::parse() {
    drawn_ = false;
    const std::uint64_t generation = ++generation_;
    vorn_qt::Task(markdown::parse_markdown_async(source_))
        .then(
            this,
            [generation](MarkdownRenderer* self, vorn::Result<markdown::SharedBlocks> blocks) {
                // A text set since this parse started has its own on the way.
                if (generation != self->generation_) return;
                if (blocks) {
                    self->blocks_ = std::move(*blocks);
                } else {
                    // The text stays readable as it was written.
                    vorn_platform::logging::warn(target, "markdown: the text shows unparsed: {}",
                                                 blocks.error().message);
                    tree::RichText plain{self->source_, {}, {}, {}};
                    self->blocks_ =
                        std::make_shared<const tree::Blocks>(tree::Blocks{tree::Paragraph{plain}});
                }
                self->drawn_ = true;
                self->rebuild();
            },
            [] {});
}

void MarkdownRenderer::rebuild() {
    if (!drawn_ || !blocks_) return;
    while (QLayoutItem* item = column_->takeAt(0)) {
        // A link's click may be what changed the options: the old blocks go once their events are done.
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    const theme::Theme& theme = theme::Theme::global();
    RenderContext context{on_link_, sections_, render_code_, base_, size_};
    set_font_px(this, base_font_px(context));
    set_line_height(this, 1.6);
    set_text_colour(this, theme.palette.fg);
    for (QWidget* child : render_blocks(context, *blocks_)) column_->addWidget(child);
    Q_EMIT rendered();
}

}  // namespace vorn_widgets::documents::render
