/*
 * Turns document state into what the view can draw or list. Function records become completion
 * items, document points become squares in window coordinates, and packed colours become hue,
 * saturation and lightness. The reference marks come out lazily: `next` filters them by part and
 * builds each rectangle and colour when it is asked, so a mark costs nothing before its turn.
 */
#include "vorn-lok/view/helpers.hpp"

#include <algorithm>
#include <cmath>

namespace vorn_lok::view {

CompletionItem CompletionItem::detail(std::string text) && {
    detail_ = std::make_shared<const std::string>(std::move(text));
    return std::move(*this);
}

CompletionItem CompletionItem::documentation(std::string text) && {
    documentation_ = std::make_shared<const std::string>(std::move(text));
    return std::move(*this);
}

std::vector<CompletionItem> formula_hint_items(std::span<const CalcFunction> functions) {
    std::vector<CompletionItem> items;
    items.reserve(functions.size());
    for (const CalcFunction& f : functions) {
        items.push_back(CompletionItem(std::make_shared<const std::string>(f.name), CompletionKind::Function)
                            .detail(f.signature)
                            .documentation(f.description));
    }
    return items;
}

std::vector<ViewRect> handle_squares(const ViewGeometry& view,
                                     std::span<const std::pair<std::int32_t, std::int32_t>> points,
                                     float offset) {
    std::vector<ViewRect> squares;
    squares.reserve(points.size());
    for (auto [x, y] : points) {
        // With column and row runs present, each axis is mapped through its own runs at the grid's
        // zoom first, since `grid_to_view` takes grid twips. Without runs the point is used as it
        // is.
        if (view.runs) {
            double g = view.grid_zoom();
            x = sheet::to_grid_twips(view.runs->columns, x, g);
            y = sheet::to_grid_twips(view.runs->rows, y, g);
        }
        ViewPoint p = view.grid_to_view(x, y);
        squares.push_back({p.x - offset, p.y - offset, view.handle_size, view.handle_size});
    }
    return squares;
}

Hsla hsla_of_rgb(std::uint32_t color) {
    float r = static_cast<float>((color >> 16) & 0xff) / 255.0f;
    float g = static_cast<float>((color >> 8) & 0xff) / 255.0f;
    float b = static_cast<float>(color & 0xff) / 255.0f;
    float max = std::max({r, g, b});
    float min = std::min({r, g, b});
    float d = max - min;
    float l = (min + max) * 0.5f;
    float s = 0;
    // Black and white keep a saturation of 0; either divisor would be zero for one of them.
    if (l != 0 && l != 1) s = l < 0.5f ? d / (l + l) : d / (2 - (l + l));
    float h = 0;
    if (d != 0) {
        if (max == r) {
            // The quotient is negative when blue exceeds green. For 0xFF0080 it is about -0.502,
            // which becomes 5.498 and a hue of about 0.916.
            float x = std::fmod((g - b) / d, 6.0f);
            if (x < 0) x += 6;
            h = x / 6;
        } else if (max == g) {
            h = ((b - r) / d + 2) / 6;
        } else {
            h = ((r - g) / d + 4) / 6;
        }
    }
    return {h, s, l, 1};
}

std::optional<std::pair<ViewRect, Hsla>> ReferenceMarkBoxes::next() {
    while (at_ < marks_.size()) {
        // The position advances before the part is tested, so a skipped mark is not looked at
        // again.
        const ReferenceMark& mark = marks_[at_++];
        if (mark.part != view_->current_part) continue;
        return std::pair{view_->page_geometry(mark.rect), hsla_of_rgb(mark.color)};
    }
    return std::nullopt;
}

}  // namespace vorn_lok::view
