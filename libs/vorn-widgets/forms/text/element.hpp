#pragma once
// Lays out, scrolls and paints the shown text of one input: shapes each logical line with QTextLayout
// (wrapping at the field's width when multi-line), keeps the scroll that keeps the caret in view, answers the
// geometry queries (point to offset, the offset a row above or below, the caret rectangle) and paints the
// selection, the text with its composition underline, the placeholder and the caret. Lines whose text did
// not change keep their shaping, so typing into a long text reshapes one line.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QTextCharFormat>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vorn-widgets/forms/text/edit.hpp"

class QPainter;

namespace vorn_widgets::forms::text {

// One highlighted piece of the content (a highlighter's answer).
struct SpanStyle {
    std::optional<QColor> background;
    std::optional<int> weight;  // QFont::Weight
    QColor colour;
    bool italic = false;
    bool strikethrough = false;
};
struct Span {
    Range range;
    SpanStyle style;
};
using Highlighter = std::function<std::vector<Span>(std::string_view text)>;

// One piece of the shown text with the combined style of every span that holds all of it.
struct StyleRun {
    Range range;
    QTextCharFormat format;
};
// The pieces between all span ends (clamped to `length`), each styled by the spans holding it, in order;
// the last span underlined when it is the composition. Pieces no span holds keep the base style.
std::vector<StyleRun> style_runs(const std::vector<Span>& spans, bool last_is_composition,
                                 std::size_t length);

// The shaping of one logical line, shared while the line's text and styles stay the same.
struct ShapedLine {
    std::string text;  // the line's bytes, without its "\n"
    std::vector<QTextLayout::FormatRange> formats;
    QTextLayout layout;
    int rows = 1;
};

// One logical line of the shown text with its wrap rows.
struct LaidLine {
    std::size_t start = 0;  // byte offset in the shown text
    std::shared_ptr<const ShapedLine> shaped;

    const std::string& text() const { return shaped->text; }
    const QTextLayout& layout() const { return shaped->layout; }
    int rows() const { return shaped->rows; }
    std::size_t length() const { return shaped->text.size(); }
    qreal height(qreal line_height) const { return shaped->rows * line_height; }
    // Position of byte index `i` of the line (x, and the top of its row), none when it lies outside.
    std::optional<QPointF> position(std::size_t i, qreal line_height) const;
    // The byte index closest to `p` (line coordinates), at most the line's length.
    std::size_t index_at(QPointF p, qreal line_height) const;
};

struct LastLayout {
    std::shared_ptr<const std::vector<LaidLine>> lines;
    QRectF bounds;
    qreal line_height = 0;
    bool placeholder_shown = false;
};

struct ElementStyle {
    QFont font;
    qreal line_height = 0;
    QColor text;         // the base colour of the content
    QColor placeholder;  // palette fg_subtle
    QColor selection;    // palette selection
    QColor caret;        // palette focus
};

// w = max(whole(rem × 0.09375 × scale), 1) / scale, halves away from zero: 2 px at a 16 px rem and scale 1.
qreal caret_width(qreal rem_px, qreal scale);

// Rectangles (relative to the text origin) covering shown offsets s..e over `lines`.
std::vector<QRectF> selection_rects(const std::vector<LaidLine>& lines, qreal line_height, qreal full_width,
                                    std::size_t s, std::size_t e);

class TextInputElement {
  public:
    // Shapes the shown text of `model` (the placeholder when the content is empty) for `bounds`; reuses the
    // shaping of unchanged lines. Stores the result as the last layout.
    void layout(const TextModel& model, std::string_view placeholder, const Highlighter& highlighter,
                const ElementStyle& style, QRectF bounds);
    const std::optional<LastLayout>& last_layout() const { return last_; }
    QPointF scroll_offset() const { return scroll_; }
    // Rows of the laid-out text (each wrapped row counts).
    int rows() const;
    qreal text_width() const;

    // Content offset under a point of the widget.
    std::size_t index_for_point(const TextModel& model, QPointF point) const;
    // The content offset one row below (down) or above the head.
    std::size_t vertical_target(const TextModel& model, bool down) const;
    // The caret rectangle at a content offset in widget coordinates, none without a layout.
    std::optional<QRectF> caret_rect(const TextModel& model, std::size_t offset) const;

    // Updates the scroll for the caret and paints. `focused` and `scale` (device pixels per logical pixel)
    // are of this moment.
    void paint(QPainter& painter, const TextModel& model, const ElementStyle& style, bool focused,
               qreal scale, qreal rem_px);

  private:
    std::optional<QPointF> caret_position(std::size_t shown) const;

    std::optional<LastLayout> last_;
    QPointF scroll_{0, 0};
    QFont font_;
    qreal wrap_ = -1;
};

}  // namespace vorn_widgets::forms::text
