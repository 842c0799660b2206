/*
 * Builds the widgets that show inline text and handles clicks on their links. Texts with formulas
 * go to MathText; the others become an InlineText whose overlapping spans are first merged into
 * runs. Measuring, painting and hit testing each build a fresh layout through lay_out, so they
 * agree as long as they use the same width. Runs and links are counted in UTF-8 bytes while Qt
 * counts UTF-16 units, so offsets are converted wherever the two meet. A click goes from the
 * stored press offset to open_link, which prefers the document's own handler to the system.
 */
#include "vorn-widgets/documents/render/text.hpp"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextLine>

#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/documents/render/boxes.hpp"
#include "vorn-widgets/documents/render/math_text.hpp"
#include "vorn-widgets/forms/text/utf16.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/styled_text.hpp"

namespace vorn_widgets::documents::render {

namespace {

constexpr std::string_view target = "vorn_widgets::documents::render";

// A function-local static is built on first use, so the opener can be set from anywhere without
// depending on the order in which globals are initialised. It is shared by the whole process and
// stays set until it is replaced.
std::function<void(const QUrl&)>& url_opener() {
    static std::function<void(const QUrl&)> opener;
    return opener;
}

// The scheme is compared whole and in lower case, so "HTTPS" passes, while an address without a
// scheme, such as "page.html", has an empty one and is refused.
bool opens_outside(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto");
}

}  // namespace

typography::HighlightStyle span_style(tree::SpanKind kind) {
    const theme::Palette& palette = theme::Theme::global().palette;
    typography::HighlightStyle s;
    switch (kind) {
        case tree::SpanKind::Strong:
            s.font_weight = 700;
            break;
        case tree::SpanKind::Emphasis:
            s.italic = true;
            break;
        case tree::SpanKind::Strike:
            s.strikethrough = typography::LineStyle{palette.fg_muted, 1, false};
            break;
        case tree::SpanKind::Code:
            s.color = palette.fg;
            s.background_color = palette.sunken;
            break;
        case tree::SpanKind::Link:
            s.color = palette.link;
            s.underline = typography::LineStyle{palette.link.alpha(0.4f), 1, false};
            break;
        case tree::SpanKind::Math:
            s.color = palette.syntax.function;
            s.background_color = palette.sunken;
            break;
        case tree::SpanKind::FootnoteRef:
            s.color = palette.fg_subtle;
            break;
        case tree::SpanKind::Underline:
            s.underline = typography::LineStyle{std::nullopt, 1, false};
            break;
        case tree::SpanKind::Mark:
            s.background_color = palette.warning_subtle;
            break;
        case tree::SpanKind::Plain:
            break;
    }
    return s;
}

// Spans may overlap here: bold over [0, 5) and italic over [2, 3) give two highlights that both
// cover byte 2. They need merging before InlineText::set_content, which expects runs that do not
// overlap.
std::vector<typography::Highlight> span_highlights(const std::vector<tree::Span>& spans) {
    std::vector<typography::Highlight> out;
    out.reserve(spans.size());
    for (const tree::Span& span : spans) out.push_back({span.start, span.end, span_style(span.kind)});
    return out;
}

QWidget* render_text(RenderContext& context, const tree::RichText& text) {
    // The links id is drawn before the math id, because both come from the same counter: a first
    // paragraph with a link and a formula takes "links-0" and "math-1". Swapping the calls would
    // change the ids of the document.
    std::optional<QString> links_id;
    if (!text.links.empty()) links_id = child_id(context, "links");
    const bool has_math = std::any_of(text.spans.begin(), text.spans.end(),
                                      [](const tree::Span& s) { return s.kind == tree::SpanKind::Math; });
    if (has_math) return new MathText(text, links_id, child_id(context, "math"), context.on_link);
    auto* element = new InlineText;
    if (links_id) element->setObjectName(*links_id);
    const std::vector<typography::Highlight> highlights = span_highlights(text.spans);
    element->set_content(text.text, typography::hint_text_runs(highlights), text.links, context.on_link);
    return element;
}

// A handler takes every address, whatever its scheme, and the scheme check is not reached. The
// check applies only when the address would otherwise go to the system.
void open_link(const std::string& url, const LinkHandler& on_link) {
    vorn_platform::logging::info(target, "markdown: a link opens");
    if (on_link) {
        on_link(url);
        return;
    }
    // Strict mode makes a malformed address invalid instead of letting Qt repair it, and
    // opens_outside then refuses it.
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!opens_outside(address)) {
        vorn_platform::logging::warn(target,
                                     "markdown: a link was not opened: only web and mail addresses open");
        return;
    }
    if (url_opener())
        url_opener()(address);
    else
        QDesktopServices::openUrl(address);
}

void set_url_opener(std::function<void(const QUrl&)> opener) { url_opener() = std::move(opener); }

InlineText::InlineText(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

// Move events without a pressed button arrive only while mouse tracking is on, and only links need
// them for the pointing hand. The size hints depend on the text, so the layout is told as well as
// the painter.
void InlineText::set_content(std::string text, std::vector<typography::Highlight> runs,
                             std::vector<tree::LinkRange> links, LinkHandler on_link) {
    text_ = std::move(text);
    runs_ = std::move(runs);
    links_ = std::move(links);
    on_link_ = std::move(on_link);
    setMouseTracking(!links_.empty());
    updateGeometry();
    update();
}

void InlineText::set_line_px(std::optional<qreal> px) {
    line_px_ = px;
    updateGeometry();
    update();
}

qreal InlineText::line_px() const {
    if (line_px_) return *line_px_;
    const QFontInfo info(font());
    // Rounding to whole pixels keeps the line tops on whole pixels too: a 15 px font at a line
    // height of 1.5 gives 22.5, which becomes 23.
    return std::round(info.pixelSize() * line_height_of(this));
}

qreal InlineText::lay_out(QTextLayout& layout, qreal width) const {
    // A line feed (code, hard breaks) ends the line; the separator keeps every UTF-16 offset in place.
    layout.setText(forms::text::to_qstring(text_).replace(QChar('\n'), QChar::LineSeparator));
    layout.setFont(font());
    // Strike-through lines are painted by this widget, in their own colour, which Qt's formats cannot give.
    std::vector<typography::Highlight> runs = runs_;
    // Only the copy loses its strike-through; runs_ keeps it for paint_strikes.
    for (typography::Highlight& run : runs) run.style.strikethrough.reset();
    layout.setFormats(typography::format_ranges(text_, runs));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal line = line_px();
    qreal y = 0;
    layout.beginLayout();
    // Each line advances y by the fixed line height, not by the font's own height, so three lines
    // of 24 px give 72 whatever glyphs they hold. An empty text still gets one line.
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        // The glyphs sit in the middle of their line box, as CSS shares the leading above and below.
        l.setPosition(QPointF(0, y + (line - l.height()) / 2));
        y += line;
    }
    layout.endLayout();
    return y;
}

QSize InlineText::sizeHint() const {
    QTextLayout layout;
    // The huge width leaves line feeds as the only breaks in practice, so the widest line is the
    // natural width. It is rounded up, since a width even slightly too small would wrap the last
    // word.
    lay_out(layout, 1e6);
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i) width = std::max(width, layout.lineAt(i).naturalTextWidth());
    const int w = static_cast<int>(std::ceil(width));
    return {w, heightForWidth(w)};
}

// A minimum width of 0 lets a layout squeeze the text below its natural width. Before the widget
// has a width, the height is worked out for a width of 1.
QSize InlineText::minimumSizeHint() const { return {0, heightForWidth(width() > 0 ? width() : 1)}; }

int InlineText::heightForWidth(int width) const {
    QTextLayout layout;
    return static_cast<int>(std::ceil(lay_out(layout, std::max(width, 1))));
}

std::optional<std::size_t> InlineText::index_at(QPointF pos) const {
    QTextLayout layout;
    lay_out(layout, width());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // Undoes the centring done in lay_out to find the top of the line box. With 24 px lines
        // and 20 px glyph lines, the second line sits at y = 26, and 26 - 2 gives 24.
        const qreal top = line.y() - (line_px() - line.height()) / 2;
        if (pos.y() < top || pos.y() >= top + line_px()) continue;
        if (pos.x() < 0 || pos.x() > line.naturalTextWidth()) return std::nullopt;
        // CursorOnCharacter gives the character under x, not the nearest gap between characters,
        // so the right half of a link's last letter still belongs to the link. A position at the
        // very end of the line is pulled back to its last unit.
        int unit = line.xToCursor(pos.x(), QTextLine::CursorOnCharacter);
        if (unit >= line.textStart() + line.textLength()) unit = line.textStart() + line.textLength() - 1;
        return forms::text::utf16_to_utf8(text_, static_cast<std::size_t>(std::max(unit, 0)));
    }
    return std::nullopt;
}

std::optional<std::size_t> InlineText::link_at(QPointF pos) const {
    const std::optional<std::size_t> at = index_at(pos);
    if (!at) return std::nullopt;
    // Ranges are half-open, so of two links that touch, the byte at the border belongs to the
    // second.
    for (std::size_t i = 0; i < links_.size(); ++i)
        if (links_[i].start <= *at && *at < links_[i].end) return i;
    return std::nullopt;
}

void InlineText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    QTextLayout layout;
    lay_out(layout, width());
    layout.draw(&p, QPointF(0, 0));
    paint_strikes(p, layout);
}

void InlineText::paint_strikes(QPainter& p, const QTextLayout& layout) const {
    for (const typography::Highlight& run : runs_) {
        if (!run.style.strikethrough) continue;
        const int start = static_cast<int>(forms::text::utf8_to_utf16(text_, run.start));
        const int end = static_cast<int>(forms::text::utf8_to_utf16(text_, run.end));
        const QColor colour = run.style.strikethrough->color ? run.style.strikethrough->color->qcolor()
                                                             : palette().color(QPalette::WindowText);
        QFont font = this->font();
        // The strike's height is taken from the run's own weight, since the position may differ
        // between weights of a font. strikeOutPos is measured upwards from the baseline, hence the
        // subtraction from line.y() + line.ascent() below.
        if (run.style.font_weight) font.setWeight(static_cast<QFont::Weight>(*run.style.font_weight));
        const qreal rise = QFontMetricsF(font).strikeOutPos();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Clips the run to this line, so a strike that wraps is drawn as one bar per line.
            // Lines outside the run give from >= to and are skipped.
            const int from = std::max(start, line.textStart());
            const int to = std::min(end, line.textStart() + line.textLength());
            if (from >= to) continue;
            const qreal x0 = line.cursorToX(from), x1 = line.cursorToX(to);
            const qreal y = line.y() + line.ascent() - rise;
            // In right-to-left text the run's start can lie to the right of its end, so the bar is
            // built from the smaller x and the absolute distance.
            p.fillRect(QRectF(std::min(x0, x1), y - run.style.strikethrough->thickness / 2, std::abs(x1 - x0),
                              run.style.strikethrough->thickness),
                       colour);
        }
    }
}

void InlineText::mousePressEvent(QMouseEvent* event) {
    // Stores the byte offset, not the link, so that the release can check both ends of the click
    // against the same range.
    pressed_ = links_.empty() ? std::nullopt : index_at(event->position());
    QWidget::mousePressEvent(event);
}

void InlineText::mouseReleaseEvent(QMouseEvent* event) {
    // Clears the stored press first, so each press counts for at most one release, even if that
    // release opens nothing.
    const std::optional<std::size_t> pressed = std::exchange(pressed_, std::nullopt);
    if (!pressed || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const std::optional<std::size_t> released = index_at(event->position());
    if (!released) return;
    // Copies: a handler may replace this text's content or delete the widget.
    const std::vector<tree::LinkRange> links = links_;
    const LinkHandler on_link = on_link_;
    for (const tree::LinkRange& link : links)
        if (link.start <= *pressed && *pressed < link.end && link.start <= *released && *released < link.end)
            open_link(link.url, on_link);
}

void InlineText::mouseMoveEvent(QMouseEvent* event) {
    setCursor(link_at(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

}  // namespace vorn_widgets::documents::render
