/*
 * Draws a one-line label with its matched byte ranges emphasised. highlight_runs splits the label
 * into plain and emphasised pieces, and both measuring and painting start from those pieces. For
 * painting, highlight_formats converts them from UTF-8 bytes to the UTF-16 positions that
 * QTextLayout counts in. The widget keeps the label and ranges and passes them to the free
 * painting function, which also works for callers without a widget.
 */
#include "vorn-widgets/typography/highlighted_label.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>

#include <algorithm>

#include "vorn-widgets/forms/text/utf16.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::typography {

std::vector<LabelRun> highlight_runs(std::string_view label, const ByteRanges& ranges) {
    const std::uint64_t size = label.size();
    std::vector<LabelRun> runs;
    std::uint64_t at = 0;
    for (const ByteRange& r : ranges) {
        // `at` is the end of what has been emitted. Raising the start to it keeps runs from
        // overlapping, and limiting both ends to the size keeps them inside the label: for "ab"
        // with {1, 9} the emphasised run is {1, 2}.
        const std::uint64_t start = std::max(at, std::min(r.start, size));
        const std::uint64_t end = std::min(r.end, size);
        if (end <= start) continue;
        // The gap before a range becomes a plain run, and the check after the loop does the same
        // for the tail, so the runs cover the label without holes.
        if (start > at) runs.push_back({{at, start}, false});
        runs.push_back({{start, end}, true});
        at = end;
    }
    if (at < size) runs.push_back({{at, size}, false});
    return runs;
}

QList<QTextLayout::FormatRange> highlight_formats(std::string_view label, const ByteRanges& ranges,
                                                  const QColor& accent, int shown_units) {
    QTextCharFormat emphasis;
    emphasis.setForeground(accent);
    emphasis.setFontWeight(600);
    QList<QTextLayout::FormatRange> formats;
    for (const LabelRun& run : highlight_runs(label, ranges)) {
        if (!run.emphasised) continue;
        const auto from = static_cast<int>(forms::text::utf8_to_utf16(label, run.bytes.start));
        const int to =
            std::min(static_cast<int>(forms::text::utf8_to_utf16(label, run.bytes.end)), shown_units);
        // A range that begins at or beyond the cut ends up with to <= from and gives no format;
        // one that straddles the cut is shortened.
        if (to > from) formats.push_back({from, to - from, emphasis});
    }
    return formats;
}

void paint_highlighted_label(QPainter& p, const QRectF& box, std::string_view label, const ByteRanges& ranges,
                             const QColor& color) {
    const QString full = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
    // Elision measures with the painter's plain font, so emphasised text can still come out wider
    // than the box.
    const QString shown = QFontMetricsF(p.font()).elidedText(full, Qt::ElideRight, box.width());
    // An elided label keeps a prefix and adds "…", which is never emphasised.
    const int units = shown == full ? static_cast<int>(shown.size()) : static_cast<int>(shown.size()) - 1;
    QTextLayout layout(shown, p.font(), p.device());
    layout.setFormats(
        highlight_formats(label, ranges, theme::Theme::global().palette.accent.qcolor(), units));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The huge width keeps the layout from wrapping text that the heavier weight made wider; the
    // clip below cuts off what sticks out.
    line.setLineWidth(1e6);
    layout.endLayout();
    // The pen and clip belong to the caller's painter, so they are put back after drawing.
    p.save();
    p.setPen(color);
    p.setClipRect(box);
    layout.draw(&p, QPointF(box.left(), box.top() + (box.height() - line.height()) / 2));
    p.restore();
}

HighlightedLabel::HighlightedLabel(std::string label, ByteRanges ranges, QWidget* parent) : QWidget(parent) {
    set_label(std::move(label), std::move(ranges));
}

void HighlightedLabel::set_label(std::string label, ByteRanges ranges) {
    label_ = std::move(label);
    ranges_ = std::move(ranges);
    setAccessibleName(QString::fromStdString(label_));
    updateGeometry();
    update();
}

QSize HighlightedLabel::sizeHint() const {
    // Emphasised runs are bolder, so measure with them in place.
    QFont bold = font();
    // DemiBold is weight 600, the one highlight_formats draws with; the two must change together
    // or the hint no longer fits the drawn text.
    bold.setWeight(QFont::DemiBold);
    const QFontMetricsF plain(font()), strong(bold);
    qreal w = 0;
    for (const LabelRun& run : highlight_runs(label_, ranges_)) {
        const QString part = QString::fromUtf8(label_.data() + run.bytes.start,
                                               static_cast<qsizetype>(run.bytes.end - run.bytes.start));
        w += (run.emphasised ? strong : plain).horizontalAdvance(part);
    }
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(plain.height())));
}

// A minimum width of 0 lets a layout squeeze the label below its full text, and painting then
// elides it.
QSize HighlightedLabel::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void HighlightedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint_highlighted_label(p, QRectF(rect()), label_, ranges_, palette().color(foregroundRole()));
}

}  // namespace vorn_widgets::typography
