#pragma once
// A label with the characters a fuzzy match found emphasised: each matched byte range in the theme's accent
// colour at weight 600, everything else as the holder draws text. The palette's rows, the menu rows and the
// completion rows draw their labels through it so a match looks the same everywhere.
//
//     auto* label = new HighlightedLabel("Save As", match.ranges, row);   // font and colour from `row`
//     // or, inside a paintEvent that lays out its own row:
//     paint_highlighted_label(p, box, label, ranges, text_color);
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "vorn-widgets/typography/byte_range.hpp"

class QPainter;

namespace vorn_widgets::typography {

// One piece of the label: a byte range and whether it is emphasised. The runs cover the label in order.
struct LabelRun {
    ByteRange bytes;
    bool emphasised = false;

    bool operator==(const LabelRun&) const = default;
};

// The runs of `label` for `ranges` (ascending, not overlapping, on character boundaries, as the matcher
// gives them); parts of ranges past the label's end are ignored.
std::vector<LabelRun> highlight_runs(std::string_view label, const ByteRanges& ranges);

// The emphasis as text-layout formats over the UTF-16 text of `label`, in `accent` at weight 600; formats
// are cut at `shown_units` (an elided label shows fewer characters).
QList<QTextLayout::FormatRange> highlight_formats(std::string_view label, const ByteRanges& ranges,
                                                  const QColor& accent, int shown_units);

// Draws `label` on one line, vertically centred in `box`, with the painter's font and `color`, ending in
// "…" when too long, its ranges emphasised in the theme's accent at the time of the call.
void paint_highlighted_label(QPainter& p, const QRectF& box, std::string_view label, const ByteRanges& ranges,
                             const QColor& color);

// The label as a widget: font and text colour (WindowText) come from the holder, as for a plain label.
class HighlightedLabel : public QWidget {
  public:
    HighlightedLabel(std::string label, ByteRanges ranges, QWidget* parent = nullptr);

    void set_label(std::string label, ByteRanges ranges);
    const std::string& label() const { return label_; }
    const ByteRanges& ranges() const { return ranges_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::string label_;
    ByteRanges ranges_;
};

}  // namespace vorn_widgets::typography
