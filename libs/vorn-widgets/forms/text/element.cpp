/*
 * Turns a text model into shaped lines, and those lines into scroll, hit-testing and pixels.
 * layout() picks the shown text, cuts it at newlines, styles each line and stores the result; the
 * geometry queries and paint() work from that stored layout, so it must be refreshed after an edit
 * before they give current answers. Offsets are UTF-8 bytes here but UTF-16 units inside
 * QTextLayout, and shown offsets can differ from content offsets when the text is masked, hence
 * the conversions. The scroll is read by the queries and changed only while painting.
 */
#include "vorn-widgets/forms/text/element.hpp"

#include <QPainter>
#include <QTextOption>

#include <cmath>

#include "vorn-widgets/forms/text/utf16.hpp"

namespace vorn_widgets::forms::text {

namespace {

// Half away from zero.
qreal whole(qreal v) { return std::round(v); }

// The format ranges of one line, sliced from the runs of the whole shown text.
std::vector<QTextLayout::FormatRange> line_formats(std::string_view line, std::size_t start,
                                                   const std::vector<StyleRun>& runs) {
    std::vector<QTextLayout::FormatRange> out;
    const std::size_t end = start + line.size();
    for (const StyleRun& run : runs) {
        // The overlap in bytes of the whole shown text: a line at 10..15 and a run at 8..12 share
        // 10..12, which is 0..2 within the line. It is then converted to the UTF-16 units
        // QTextLayout counts in, where a two-byte é is one unit.
        const std::size_t a = std::max(run.range.start, start);
        const std::size_t b = std::min(run.range.end, end);
        if (a >= b) continue;
        QTextLayout::FormatRange r;
        r.start = int(utf8_to_utf16(line, a - start));
        r.length = int(utf8_to_utf16(line, b - start)) - r.start;
        r.format = run.format;
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

// Spans 0..5 and 3..8 over a length of 10 cut at 0, 3, 5, 8 and 10: the first span styles 0..3,
// both style 3..5, the second styles 5..8, and 8..10 gets no run. A length of zero gives no runs.
std::vector<StyleRun> style_runs(const std::vector<Span>& spans, bool last_is_composition,
                                 std::size_t length) {
    std::vector<std::size_t> cuts{0, length};
    for (const Span& s : spans) {
        cuts.push_back(std::min(s.range.start, length));
        cuts.push_back(std::min(s.range.end, length));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<StyleRun> out;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const std::size_t a = cuts[i];
        const std::size_t b = cuts[i + 1];
        QTextCharFormat f;
        bool covered = false;
        // Every span holding the whole piece applies in order, a later one overriding field by field.
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const Span& s = spans[k];
            if (s.range.start > a || s.range.end < b) continue;
            covered = true;
            // The colour is set unconditionally, the rest only when present: a later span replaces
            // the colour but cannot switch off an earlier span's italic or strikethrough.
            f.setForeground(s.style.colour);
            if (s.style.background) f.setBackground(*s.style.background);
            if (s.style.weight) f.setFontWeight(*s.style.weight);
            if (s.style.italic) f.setFontItalic(true);
            if (s.style.strikethrough) f.setFontStrikeOut(true);
            if (last_is_composition && k + 1 == spans.size()) {
                f.setFontUnderline(true);
                f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            }
        }
        if (covered) out.push_back({{a, b}, f});
    }
    return out;
}

namespace {

// A line's run backgrounds, row by row, one line height tall.
void paint_backgrounds(QPainter& painter, const LaidLine& line, QPointF origin, qreal lh) {
    const QTextLayout& layout = line.layout();
    for (const QTextLayout::FormatRange& r : line.shaped->formats) {
        if (!r.format.hasProperty(QTextFormat::BackgroundBrush)) continue;
        const int start = r.start;
        const int end = r.start + r.length;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine row = layout.lineAt(i);
            // A range can cross wrapped rows, so it is cut to each one: 5..15 over rows 0..10 and
            // 10..20 gives two rectangles, for 5..10 and 10..15.
            const int a = std::max(start, row.textStart());
            const int b = std::min(end, row.textStart() + row.textLength());
            if (a >= b) continue;
            const qreal xa = row.cursorToX(a);
            const qreal xb = row.cursorToX(b);
            painter.fillRect(
                QRectF(origin.x() + std::min(xa, xb), origin.y() + row.y(), std::abs(xb - xa), lh),
                r.format.background());
        }
    }
}

// Starts are relative to the line, so a line that only moved because of an edit above it still
// compares equal. The stored formats include backgrounds, so a changed background alone makes a
// difference.
bool same_formats(const std::vector<QTextLayout::FormatRange>& a,
                  const std::vector<QTextLayout::FormatRange>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].start != b[i].start || a[i].length != b[i].length || a[i].format != b[i].format)
            return false;
    return true;
}

}  // namespace

// Rounds in device pixels and converts back: at a 16 px rem and scale 2 the caret is 3 device
// pixels, returned as 1.5. The minimum of one device pixel keeps it visible at small sizes.
qreal caret_width(qreal rem_px, qreal scale) {
    return std::max(whole(rem_px * 0.09375 * scale), qreal(1)) / scale;
}

std::optional<QPointF> LaidLine::position(std::size_t i, qreal line_height) const {
    if (i > length()) return std::nullopt;
    const QTextLayout& lay = layout();
    if (lay.lineCount() == 0) return i == 0 ? std::optional(QPointF(0, 0)) : std::nullopt;
    const int i16 = int(utf8_to_utf16(text(), i));
    // At a wrap boundary the index belongs to the row that begins there, so the caret stands at
    // the start of the lower row. The last row is the fallback when Qt finds none.
    QTextLine row = lay.lineForTextPosition(i16);
    if (!row.isValid()) row = lay.lineAt(lay.lineCount() - 1);
    return QPointF(row.cursorToX(i16), row.lineNumber() * line_height);
}

std::size_t LaidLine::index_at(QPointF p, qreal line_height) const {
    const QTextLayout& lay = layout();
    if (lay.lineCount() == 0) return 0;
    // Clamped, so a point above or below the line falls on its first or last row; with a line
    // height of 20, y = 45 means row 2 if there is one.
    const int row = std::clamp(int(std::floor(p.y() / line_height)), 0, lay.lineCount() - 1);
    const int i16 = lay.lineAt(row).xToCursor(p.x());
    return std::min(utf16_to_utf8(text(), std::size_t(std::max(i16, 0))), length());
}

std::vector<QRectF> selection_rects(const std::vector<LaidLine>& lines, qreal lh, qreal full_width,
                                    std::size_t s, std::size_t e) {
    std::vector<QRectF> out;
    qreal y0 = 0;
    for (const LaidLine& line : lines) {
        const std::size_t p = line.start;
        const std::size_t q = p + line.length();
        const std::size_t a = std::max(s, p);
        const std::size_t b = std::min(e, q);
        // Equality counts too: a selection starting at a line's end still covers its newline, and
        // an empty line inside the selection still gets a rectangle.
        if (a <= b) {
            const QPointF pa = line.position(a - p, lh).value_or(QPointF(0, 0));
            const QPointF pb = line.position(b - p, lh).value_or(QPointF(0, 0));
            // A selection that goes on past this line's newline fills to the full width. In
            // "ab\ncd" with s = 1 and e = 4, the first line is filled from after the a to the
            // edge, the second from 0 to after the c.
            const qreal r = e <= q ? pb.x() : full_width;
            if (pa.y() == pb.y()) {
                out.emplace_back(pa.x(), y0 + pa.y(), std::max(r - pa.x(), qreal(0)), lh);
            } else {
                out.emplace_back(pa.x(), y0 + pa.y(), full_width - pa.x(), lh);
                for (qreal y = pa.y() + lh; y < pb.y(); y += lh) out.emplace_back(0, y0 + y, full_width, lh);
                out.emplace_back(0, y0 + pb.y(), r, lh);
            }
        }
        y0 += line.height(lh);
    }
    return out;
}

void TextInputElement::layout(const TextModel& model, std::string_view placeholder,
                              const Highlighter& highlighter, const ElementStyle& style, QRectF bounds) {
    const bool placeholder_shown = model.content().empty();
    // The content itself is shown unless masked: no copy of a long text per keystroke.
    const std::string masked = model.masked ? model.display_text() : std::string();
    const std::string_view display = placeholder_shown ? placeholder
                                     : model.masked    ? masked
                                                       : model.content();
    std::vector<Span> spans;
    bool composing = false;
    if (!placeholder_shown) {
        // The highlighter's ranges are content offsets used unconverted on the shown text, which
        // fits only while both are the same text, so masked input is not highlighted.
        if (highlighter && !model.masked) spans = highlighter(model.content());
        if (auto m = model.marked_range()) {
            // Pushed last so that style_runs underlines it and its plain text colour overrides the
            // highlighter's.
            spans.push_back({{model.to_display(m->start), model.to_display(m->end)},
                             {std::nullopt, std::nullopt, style.text}});
            composing = true;
        }
    }
    const auto runs = style_runs(spans, composing, display.size());
    const qreal wrap = model.multi_line ? bounds.width() : -1;
    // A new font or wrap width can move glyphs and row breaks, so no cached line is usable then. A
    // single-line field keeps wrap at -1, so resizing it reshapes nothing.
    const bool reshape_all = style.font != font_ || wrap != wrap_;
    font_ = style.font;
    wrap_ = wrap;

    // The text is a view into the shown text, which may be the local masked string, so pieces must
    // not outlive this call; ShapedLine takes its own copy.
    struct Piece {
        std::size_t start;
        std::string_view text;
        std::vector<QTextLayout::FormatRange> formats;
    };
    std::vector<Piece> pieces;
    // Yields at least one piece, and a trailing newline yields an empty last one, which gives the
    // caret a line to stand on: "a\n" becomes "a" at 0 and "" at 2.
    for (std::size_t start = 0;;) {
        const std::size_t nl = display.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? display.size() : nl;
        const std::string_view text = display.substr(start, end - start);
        pieces.push_back({start, text, line_formats(text, start, runs)});
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    // An edit changes a run of lines in the middle: the lines before and after it keep their shaping.
    static const std::vector<LaidLine> none;
    // This refers into the previous layout, so last_ may be replaced only after the loop below has
    // taken the lines it reuses.
    const std::vector<LaidLine>& cache = last_ && !reshape_all ? *last_->lines : none;
    const auto same = [&](const LaidLine& cached, const Piece& piece) {
        return cached.text() == piece.text && same_formats(cached.shaped->formats, piece.formats);
    };
    std::size_t prefix = 0;
    std::size_t suffix = 0;
    while (prefix < pieces.size() && prefix < cache.size() && same(cache[prefix], pieces[prefix])) ++prefix;
    // The suffix is limited to what the prefix left over, so no line is matched twice. With "a",
    // "b", "b" cached and one b deleted, the prefix takes both pieces and the suffix stays 0.
    while (suffix < pieces.size() - prefix && suffix < cache.size() - prefix &&
           same(cache[cache.size() - 1 - suffix], pieces[pieces.size() - 1 - suffix]))
        ++suffix;
    auto lines = std::make_shared<std::vector<LaidLine>>();
    lines->reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        if (i < prefix) {
            lines->push_back({piece.start, cache[i].shaped});
        } else if (i >= pieces.size() - suffix) {
            lines->push_back({piece.start, cache[cache.size() - (pieces.size() - i)].shaped});
        } else {
            auto shaped = std::make_shared<ShapedLine>();
            shaped->text = std::string(piece.text);
            shaped->formats = std::move(piece.formats);
            QTextLayout& lay = shaped->layout;
            lay.setText(to_qstring(piece.text));
            lay.setFont(style.font);
            QTextOption option;
            option.setWrapMode(wrap >= 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
            lay.setTextOption(option);
            // The run backgrounds are painted apart, under the selection; the layout draws the rest.
            QList<QTextLayout::FormatRange> drawn(shaped->formats.begin(), shaped->formats.end());
            for (QTextLayout::FormatRange& r : drawn) r.format.clearBackground();
            lay.setFormats(drawn);
            lay.beginLayout();
            int rows = 0;
            for (QTextLine row = lay.createLine(); row.isValid(); row = lay.createLine()) {
                // Without wrapping, the huge width keeps the whole line in one row; with it, the
                // minimum of 1 covers bounds that have no width.
                row.setLineWidth(wrap >= 0 ? std::max(wrap, qreal(1)) : 1e7);
                row.setPosition(QPointF(0, rows * style.line_height));
                ++rows;
            }
            lay.endLayout();
            shaped->rows = std::max(rows, 1);
            lines->push_back({piece.start, std::move(shaped)});
        }
    }
    last_ = LastLayout{std::move(lines), bounds, style.line_height, placeholder_shown};
}

int TextInputElement::rows() const {
    int n = 0;
    if (last_)
        for (const LaidLine& l : *last_->lines) n += l.rows();
    return std::max(n, 1);
}

qreal TextInputElement::text_width() const {
    if (!last_ || last_->lines->empty()) return 0;
    const QTextLayout& first = last_->lines->front().layout();
    return first.lineCount() > 0 ? first.lineAt(0).naturalTextWidth() : 0;
}

std::size_t TextInputElement::index_for_point(const TextModel& model, QPointF point) const {
    if (!last_ || last_->placeholder_shown) return 0;
    // Subtracting the bounds and adding the scroll turns the widget point into text coordinates.
    // Above the text gives offset 0, below the last line the end of the content.
    const qreal y = point.y() - last_->bounds.y() + scroll_.y();
    if (y < 0) return 0;
    if (last_->lines->empty()) return model.content().size();
    const qreal x = std::max(point.x() - last_->bounds.x() + scroll_.x(), qreal(0));
    const qreal lh = last_->line_height;
    qreal top = 0;
    for (const LaidLine& line : *last_->lines) {
        const qreal bottom = top + line.height(lh);
        if (bottom > y) return model.from_display(line.start + line.index_at(QPointF(x, y - top), lh));
        top = bottom;
    }
    return model.content().size();
}

std::optional<QPointF> TextInputElement::caret_position(std::size_t shown) const {
    if (!last_) return std::nullopt;
    if (last_->placeholder_shown) return QPointF(0, 0);
    const qreal lh = last_->line_height;
    qreal y0 = 0;
    for (const LaidLine& line : *last_->lines) {
        // A newline's offset counts as the end of the line it closes: in "ab\ncd", 2 ends the
        // first line and 3 starts the second.
        if (shown <= line.start + line.length()) {
            auto p = line.position(shown - std::min(shown, line.start), lh);
            if (!p) return std::nullopt;
            return QPointF(p->x(), y0 + p->y());
        }
        y0 += line.height(lh);
    }
    return std::nullopt;
}

std::size_t TextInputElement::vertical_target(const TextModel& model, bool down) const {
    const std::size_t head = model.head();
    if (!last_) return head;
    const auto caret = caret_position(model.to_display(head));
    if (!caret) return head;
    const qreal lh = last_->line_height;
    // Aims at the middle of the neighbouring row: with a line height of 20 and the caret at y =
    // 40, down probes 70 and up probes 30. Going up from the first row gives a negative y and so
    // offset 0.
    const qreal y = caret->y() + (down ? lh : -lh) + 0.5 * lh;
    if (y < 0) return 0;
    // index_for_point subtracts the bounds and adds the scroll, so the opposite is applied here
    // first.
    return index_for_point(model, QPointF(caret->x(), y) + last_->bounds.topLeft() - scroll_);
}

std::optional<QRectF> TextInputElement::caret_rect(const TextModel& model, std::size_t offset) const {
    if (!last_) return std::nullopt;
    std::size_t shown = model.to_display(offset);
    // An offset past the laid-out text, as after an edit since the last layout, is moved back to
    // its end so that a rectangle is still returned.
    if (!last_->lines->empty())
        shown = std::min(shown, last_->lines->back().start + last_->lines->back().length());
    const auto p = caret_position(shown);
    if (!p) return std::nullopt;
    return QRectF(last_->bounds.topLeft() + *p - scroll_, QSizeF(0, last_->line_height));
}

void TextInputElement::paint(QPainter& painter, const TextModel& model, const ElementStyle& style,
                             bool focused, qreal scale, qreal rem_px) {
    if (!last_) return;
    const LastLayout& lay = *last_;
    const QRectF b = lay.bounds;
    const qreal w = caret_width(rem_px, scale);
    const qreal lh = lay.line_height;
    const std::size_t head = model.to_display(model.head());
    const auto caret = caret_position(head);

    if (caret) {
        if (!model.multi_line) {
            if (!focused) {
                scroll_ = {0, 0};
            } else {
                const qreal W = text_width();
                const qreal F = b.width();
                qreal x = scroll_.x();
                if (caret->x() < x)
                    x = caret->x();
                else if (caret->x() + w > x + F)
                    x = caret->x() + w - F;
                // The scroll moves just far enough to show the whole caret. With F = 100, W = 250,
                // w = 2 and the caret at 180, a scroll of 0 becomes 82, within the limit of 152.
                // The clamp also pulls text back once it has become shorter.
                scroll_ = {std::clamp(x, qreal(0), std::max(qreal(0), W + w - F)), 0};
            }
        } else {
            const qreal H = rows() * lh;
            const qreal G = b.height();
            qreal y = scroll_.y();
            if (caret->y() < y)
                y = caret->y();
            else if (caret->y() + lh > y + G)
                y = caret->y() + lh - G;
            // Text lower than the field makes the limit 0 and so stays at the top.
            scroll_ = {0, std::clamp(y, qreal(0), std::max(qreal(0), H - G))};
        }
    }

    painter.save();
    painter.setClipRect(b);
    const QPointF origin = b.topLeft() - scroll_;
    // Backgrounds, then the selection, then the text: a highlighted run never hides the selection.
    qreal wash_top = 0;
    for (const LaidLine& line : *lay.lines) {
        paint_backgrounds(painter, line, QPointF(origin.x(), origin.y() + wash_top), lh);
        wash_top += line.height(lh);
    }
    const Range sel = model.selection();
    if (sel.start < sel.end && !lay.placeholder_shown) {
        for (const QRectF& r : selection_rects(*lay.lines, lh, b.width(), model.to_display(sel.start),
                                               model.to_display(sel.end)))
            painter.fillRect(r.translated(origin), style.selection);
    }
    painter.setPen(lay.placeholder_shown ? style.placeholder : style.text);
    qreal y0 = 0;
    for (const LaidLine& line : *lay.lines) {
        const qreal top = origin.y() + y0;
        // Lines entirely outside the field are not drawn, but y0 still grows for them because
        // later lines depend on it.
        if (top + line.height(lh) >= b.top() && top <= b.bottom())
            line.layout().draw(&painter, QPointF(origin.x(), top));
        y0 += line.height(lh);
    }
    if (focused && caret && model.cursor_visible() && sel.empty()) {
        // Snapped to a device pixel to keep the caret sharp: at scale 1.5, an x of 10.3 is 15.45
        // device pixels, which rounds to 15 and gives 10.
        const qreal x = whole((b.x() + caret->x() - scroll_.x()) * scale) / scale;
        const qreal width = std::max(whole(w * scale), qreal(1)) / scale;
        painter.fillRect(QRectF(x, b.y() + caret->y() - scroll_.y(), width, lh), style.caret);
    }
    painter.restore();
}

}  // namespace vorn_widgets::forms::text
