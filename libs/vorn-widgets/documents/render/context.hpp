#pragma once
// What every block drawing of one render shares: the renderer's options and the counters of child ids,
// heading numbers and list depth. Made fresh for each drawing, so the same text gives the same ids.
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vorn-widgets/documents/render.hpp"
#include "vorn-widgets/documents/tree/tree.hpp"

namespace vorn_widgets::documents::render {

struct RenderContext {
    const LinkHandler& on_link;
    navigation::toc::Sections* sections = nullptr;
    const CodeRenderer& render_code;
    const std::optional<QString>& base;
    typography::TextSize size = typography::TextSize::Small;
    std::uint32_t next_id = 0;
    std::uint32_t next_heading = 0;
    std::uint32_t list_depth = 0;
};

// "{name}-{next_id}", then the counter moves on: one counter for every name, in the order ids are asked.
QString child_id(RenderContext& context, std::string_view name);
// The renderer's base font size in pixels: the size step × the theme's text scale.
qreal base_font_px(const RenderContext& context);

QWidget* render_block(RenderContext& context, const tree::Block& block);
std::vector<QWidget*> render_blocks(RenderContext& context, const tree::Blocks& blocks);

}  // namespace vorn_widgets::documents::render
