#pragma once
// Inline text that holds formulas: each formula is typeset as a held asset, its TeX replaced in the drawn
// text by a run of no-break spaces at least as wide as its picture, and the picture painted centred over
// that run. A formula still being typeset shows its TeX; one that fails shows its TeX and then the error in
// parentheses, in "danger". Lines grow to the tallest formula.
#include <QImage>
#include <QSizeF>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vorn-widgets/documents/render/text.hpp"
#include "vorn-widgets/primitives/held.hpp"

namespace vorn_widgets::documents::render {

// The text of [start, end) of the source is [new_start, new_end) of the drawn text.
struct Replacement {
    std::size_t start = 0, end = 0;
    std::size_t new_start = 0, new_end = 0;
};

struct FormulaPlacement {
    QImage image;
    QSizeF size;                     // logical pixels
    std::size_t start = 0, end = 0;  // its run of no-break spaces in the drawn text
};

// Where `offset` of the source lies in the drawn text; `replacements` are in source order.
std::size_t map_offset(std::size_t offset, const std::vector<Replacement>& replacements);

class MathText : public InlineText {
  public:
    // `id`: the element id; `links_id`: the id of its links, when it has any.
    MathText(tree::RichText text, std::optional<QString> links_id, const QString& id, LinkHandler on_link,
             QWidget* parent = nullptr);
    ~MathText() override;

    const std::optional<QString>& links_id() const { return links_id_; }
    const std::vector<FormulaPlacement>& placements() const { return placements_; }
    const std::vector<Replacement>& replacements() const { return replacements_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Asks for every formula and, when any state changed since the last time, lays the text out anew.
    void lay_out_formulas();

    tree::RichText source_;
    std::optional<QString> links_id_;
    LinkHandler on_link_;
    std::vector<std::unique_ptr<primitives::Held>> held_;
    std::vector<Replacement> replacements_;
    std::vector<FormulaPlacement> placements_;
    qreal nbsp_width_ = 0;
    std::string states_;  // what the last layout was made from
};

}  // namespace vorn_widgets::documents::render
