/*
 * Turns highlight runs into Qt text formats and draws the text with them, wrapped to the widget's
 * width. Measuring and painting share one layout routine that starts afresh from the stored text,
 * runs and font, so the height reported for a width matches what is painted at it. The setters
 * store their value and ask for a repaint; those that can change the size also tell the parent
 * layout.
 */
#include "vorn-widgets/typography/styled_text.hpp"

#include <QPainter>
#include <QTextLine>

#include <cmath>

#include "vorn-widgets/forms/text/utf16.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::typography {

QTextCharFormat char_format(const HighlightStyle& style) {
    QTextCharFormat f;
    if (style.color) {
        QColor c = style.color->qcolor();
        // Fading scales the colour's own alpha: alpha 0.8 with a fade of 0.25 gives 0.8 × 0.75 =
        // 0.6. It applies just to a run that sets a colour.
        if (style.fade_out) c.setAlphaF(c.alphaF() * (1 - *style.fade_out));
        f.setForeground(c);
    }
    if (style.font_weight) f.setFontWeight(*style.font_weight);
    if (style.italic) f.setFontItalic(*style.italic);
    if (style.background_color) f.setBackground(style.background_color->qcolor());
    if (style.underline) {
        f.setFontUnderline(true);
        f.setUnderlineStyle(style.underline->wavy ? QTextCharFormat::WaveUnderline
                                                  : QTextCharFormat::SingleUnderline);
        if (style.underline->color) f.setUnderlineColor(style.underline->color->qcolor());
    }
    if (style.strikethrough) f.setFontStrikeOut(true);
    return f;
}

QList<QTextLayout::FormatRange> format_ranges(std::string_view text, std::span<const Highlight> runs) {
    QList<QTextLayout::FormatRange> out;
    for (const Highlight& run : runs) {
        // Runs count UTF-8 bytes while Qt counts UTF-16 units. In "é!" the run of bytes 2 to 3
        // becomes start 1, length 1, since é takes two bytes but one unit.
        const auto start = forms::text::utf8_to_utf16(text, run.start);
        const auto end = forms::text::utf8_to_utf16(text, run.end);
        // An empty or reversed run would give a length of zero or less, so it is left out.
        if (end <= start) continue;
        out.push_back({static_cast<int>(start), static_cast<int>(end - start), char_format(run.style)});
    }
    return out;
}

StyledText::StyledText(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void StyledText::set_text(std::string text, std::vector<Highlight> runs) {
    text_ = std::move(text);
    runs_ = std::move(runs);
    updateGeometry();
    update();
}

void StyledText::set_text_font(QFont font) {
    font_ = std::move(font);
    updateGeometry();
    update();
}

void StyledText::set_color_token(std::string_view token) {
    color_token_ = std::string(token);
    // A colour does not change the size, so a repaint is enough.
    update();
}

qreal StyledText::lay_out(QTextLayout& layout, qreal width) const {
    layout.setText(forms::text::to_qstring(text_));
    layout.setFont(font_);
    layout.setFormats(format_ranges(text_, runs_));
    QTextOption option;
    // Breaks between words where it can, and inside a word that is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    // createLine() gives an invalid line once the text is used up. The width must be set before
    // the height is read, because it decides which text the line holds.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QSize StyledText::sizeHint() const {
    QTextLayout layout;
    // The width is so large that the text does not wrap, which makes the first line's natural
    // width the preferred one. Rounding it up keeps a fraction of a pixel from forcing a wrap.
    lay_out(layout, 1e6);
    const qreal width = layout.lineCount() ? layout.lineAt(0).naturalTextWidth() : 0;
    return {static_cast<int>(std::ceil(width)), heightForWidth(static_cast<int>(std::ceil(width)))};
}

int StyledText::heightForWidth(int width) const {
    QTextLayout layout;
    // A width of zero or less is laid out as 1 px.
    return static_cast<int>(std::ceil(lay_out(layout, std::max(width, 1))));
}

void StyledText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(th().palette.color(color_token_).qcolor());
    QTextLayout layout;
    lay_out(layout, width());
    layout.draw(&p, QPointF(0, 0));
}

}  // namespace vorn_widgets::typography
