#pragma once
// What the document view draws or offers from the pushed document state: formula completion items, the
// grab handles around a selected object, and the reference marks of the formula being edited. Pure
// functions of their inputs and the view's geometry; each keeps the order of its input.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vorn-lok/client/feed.hpp"
#include "vorn-lok/view/geometry.hpp"

namespace vorn_lok::view {

using client::CalcFunction;
using client::ReferenceMark;

// An immutable text shared by reference.
using SharedText = std::shared_ptr<const std::string>;

enum class CompletionKind { Function };

// An item of the completion menu that the formula bar shows, as the engine link holds it: the link sits
// below the widget kit, so the view turns it into the kit's item (`completion_rows`).
class CompletionItem {
  public:
    CompletionItem(SharedText label, CompletionKind kind) : label_(std::move(label)), kind_(kind) {}

    // Sets the detail (or documentation) to a shared text of `text`, replacing the one it had.
    CompletionItem detail(std::string text) &&;
    CompletionItem documentation(std::string text) &&;

    const SharedText& label() const { return label_; }
    const std::optional<SharedText>& detail() const { return detail_; }
    const std::optional<SharedText>& documentation() const { return documentation_; }
    CompletionKind kind() const { return kind_; }

  private:
    SharedText label_;
    std::optional<SharedText> detail_;
    std::optional<SharedText> documentation_;
    CompletionKind kind_;
};

// One function item per record: the name as label, the signature as detail, the description as
// documentation.
std::vector<CompletionItem> formula_hint_items(std::span<const CalcFunction> functions);

// A square of the view's handle size centred `offset` pixels up and left of each document point.
std::vector<ViewRect> handle_squares(const ViewGeometry& view,
                                     std::span<const std::pair<std::int32_t, std::int32_t>> points,
                                     float offset);

// A colour as hue (a fraction of a turn, 0 or more and below 1), saturation, lightness and alpha.
struct Hsla {
    float h = 0;
    float s = 0;
    float l = 0;
    float a = 1;
    bool operator==(const Hsla&) const = default;
};

// 0xRRGGBB in the low 24 bits; the high byte is ignored.
Hsla hsla_of_rgb(std::uint32_t color);

// The reference marks on the view's current part, one at a time, as window rectangles with their colour.
// The marks and the view must outlive it.
class ReferenceMarkBoxes {
  public:
    ReferenceMarkBoxes(const ViewGeometry& view, std::span<const ReferenceMark> marks)
        : view_(&view), marks_(marks) {}
    std::optional<std::pair<ViewRect, Hsla>> next();

  private:
    const ViewGeometry* view_;
    std::span<const ReferenceMark> marks_;
    std::size_t at_ = 0;
};

inline ReferenceMarkBoxes reference_mark_boxes(const ViewGeometry& view,
                                               std::span<const ReferenceMark> marks) {
    return ReferenceMarkBoxes(view, marks);
}

}  // namespace vorn_lok::view
