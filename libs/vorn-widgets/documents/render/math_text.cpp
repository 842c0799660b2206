/*
 * Draws inline formulas as pictures over text that leaves room for them. lay_out_formulas polls
 * the held formula of each Math span, builds the drawn text and moves spans and links to its
 * offsets through map_offset. It runs in the constructor, on a font change and at the start of
 * each paint, but rebuilds only when its state string differs. paintEvent then lets InlineText
 * draw the text and puts each picture on the line where its run ends. Offsets are UTF-8 bytes
 * until paintEvent converts them for Qt.
 */
#include "vorn-widgets/documents/render/math_text.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextLine>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-widgets/forms/text/utf16.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/latex.hpp"

namespace vorn_widgets::documents::render {

namespace {

constexpr std::string_view math_text_target = "vorn_widgets::documents::render::math_text";
constexpr std::string_view nbsp = "\u00A0";

struct Formula {
    std::size_t start = 0, end = 0;
};

// Sorted by start, so the nth formula keeps the nth entry of held_ from one layout to the next.
std::vector<Formula> formulas_of(const tree::RichText& text) {
    std::vector<Formula> out;
    for (const tree::Span& span : text.spans)
        if (span.kind == tree::SpanKind::Math) out.push_back({span.start, span.end});
    std::stable_sort(out.begin(), out.end(),
                     [](const Formula& a, const Formula& b) { return a.start < b.start; });
    return out;
}

}  // namespace

// With [3,6) drawn as [3,27), offset 2 stays, 4 goes to the run's start at 3, and 7 moves by 21 to
// 28. The shift is replaced, not summed, since new_end already contains the effect of earlier
// replacements. An empty replacement, used for an error, moves its own offset past the inserted
// text.
std::size_t map_offset(std::size_t offset, const std::vector<Replacement>& replacements) {
    std::ptrdiff_t shift = 0;
    for (const Replacement& r : replacements) {
        if (offset < r.start) break;
        if (offset < r.end) return r.new_start;
        shift = static_cast<std::ptrdiff_t>(r.new_end) - static_cast<std::ptrdiff_t>(r.end);
    }
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + shift);
}

// Keeps its own link handler, as the render context holds only a reference to one, and lays out at
// once, so there is text before the first paint.
MathText::MathText(tree::RichText text, std::optional<QString> links_id, const QString& id,
                   LinkHandler on_link, QWidget* parent)
    : InlineText(parent),
      source_(std::move(text)),
      links_id_(std::move(links_id)),
      on_link_(std::move(on_link)) {
    setObjectName(id);
    lay_out_formulas();
}

MathText::~MathText() = default;

void MathText::lay_out_formulas() {
    const theme::Theme& theme = theme::Theme::global();
    // QFontInfo gives the size in use even for a font set in points, where QFont::pixelSize
    // returns -1.
    const qreal font_px = QFontInfo(font()).pixelSize();
    nbsp_width_ = QFontMetricsF(font()).horizontalAdvance(forms::text::to_qstring(nbsp));
    const std::vector<Formula> formulas = formulas_of(source_);
    while (held_.size() < formulas.size()) held_.push_back(std::make_unique<primitives::Held>("formula"));

    struct Piece {
        Replacement replacement;
        std::string text;
        std::optional<FormulaPlacement> placement;
        bool error = false;
    };
    std::vector<Piece> pieces;
    std::string states;
    for (std::size_t n = 0; n < formulas.size(); ++n) {
        const Formula& f = formulas[n];
        const std::string tex = source_.text.substr(f.start, f.end - f.start);
        const primitives::HeldPoll held = typography::math::hold_formula(
            *held_[n], typography::math::formula_request(tex, false, font_px, devicePixelRatioF(), theme),
            this);
        // The image key makes a new picture count as a change even when the state is the same.
        states += fmt::format("{}:{};", static_cast<int>(held.state), held.image.cacheKey());
        if (held.state == primitives::HeldPoll::Ready) {
            const QSizeF size = QSizeF(held.image.size()) / held.image.devicePixelRatio();
            // A 50 pixel picture over spaces of 4.5 pixels needs 12 of them. At least one is kept,
            // because paintEvent steps back one space from the run's end.
            const auto count =
                std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(size.width() / nbsp_width_)));
            std::string run;
            for (std::size_t i = 0; i < count; ++i) run += nbsp;
            pieces.push_back(
                {{f.start, f.end}, std::move(run), FormulaPlacement{held.image, size, 0, 0}, false});
        } else if (held.state == primitives::HeldPoll::Failed) {
            pieces.push_back({{f.end, f.end}, fmt::format(" ({})", held.error), std::nullopt, true});
        }
    }
    states += fmt::format("{}", font_px);
    // Each paint comes through here, so this return avoids setting the same content again and
    // repeating the warnings below.
    if (states == states_) return;
    states_ = std::move(states);
    for (const Piece& piece : pieces)
        if (piece.error)
            vorn_platform::logging::warn(math_text_target, "markdown: an inline formula shows as TeX, unset");

    // The drawn text, with every replacement in place, in source order.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        // An error piece starts at its formula's end, a picture at the formula's start; the
        // slicing below and map_offset both need ascending starts.
        return a.replacement.start < b.replacement.start;
    });
    std::string drawn;
    std::size_t at = 0;
    replacements_.clear();
    placements_.clear();
    std::vector<typography::Highlight> notes;
    qreal tallest = 0;
    for (Piece& piece : pieces) {
        Replacement& r = piece.replacement;
        drawn += source_.text.substr(at, r.start - at);
        r.new_start = drawn.size();
        drawn += piece.text;
        r.new_end = drawn.size();
        at = r.end;
        replacements_.push_back(r);
        if (piece.placement) {
            piece.placement->start = r.new_start;
            piece.placement->end = r.new_end;
            tallest = std::max(tallest, piece.placement->size.height());
            placements_.push_back(*piece.placement);
        }
        if (piece.error) {
            typography::HighlightStyle danger;
            danger.color = theme.palette.danger;
            notes.push_back({r.new_start, r.new_end, danger});
        }
    }
    drawn += source_.text.substr(at);

    std::vector<typography::Highlight> highlights;
    for (const tree::Span& span : source_.spans) {
        const std::size_t s = map_offset(span.start, replacements_), e = map_offset(span.end, replacements_);
        // No code background behind a formula's picture.
        const bool under_picture =
            std::any_of(placements_.begin(), placements_.end(),
                        [&](const FormulaPlacement& p) { return p.start == s && p.end == e; });
        if (!under_picture) highlights.push_back({s, e, span_style(span.kind)});
    }
    highlights.insert(highlights.end(), notes.begin(), notes.end());
    std::vector<tree::LinkRange> links;
    for (const tree::LinkRange& link : source_.links)
        links.push_back(
            {map_offset(link.start, replacements_), map_offset(link.end, replacements_), link.url});

    // Cleared first, so that the line height read next is not the one raised by the previous
    // layout. A 30 pixel formula then raises a 19 pixel line, and a 15 pixel one leaves it alone.
    set_line_px(std::nullopt);
    const qreal line = InlineText::line_px();
    set_line_px(line < tallest ? std::optional<qreal>(tallest) : std::nullopt);
    set_content(std::move(drawn), typography::hint_text_runs(highlights), std::move(links), on_link_);
}

void MathText::paintEvent(QPaintEvent* event) {
    lay_out_formulas();
    InlineText::paintEvent(event);
    if (placements_.empty()) return;
    QTextLayout layout;
    lay_out(layout, width());
    const qreal line_height = line_px();
    QPainter p(this);
    for (const FormulaPlacement& placement : placements_) {
        const auto first = static_cast<int>(forms::text::utf8_to_utf16(text(), placement.start));
        // The start of the run's last space, which is two bytes long: byte 25 for the run [3,27).
        const auto last = static_cast<int>(forms::text::utf8_to_utf16(text(), placement.end - nbsp.size()));
        const QTextLine l0 = layout.lineForTextPosition(first);
        const QTextLine l1 = layout.lineForTextPosition(last);
        if (!l0.isValid() || !l1.isValid()) continue;
        // The text line sits in the middle of its line box: with heights of 18 and 30, the box
        // begins 6 pixels above the text.
        const qreal top1 = l1.y() - (line_height - l1.height()) / 2;
        // A run that wraps puts its picture at the left of the line that holds its end.
        const QPointF origin =
            l0.lineNumber() == l1.lineNumber() ? QPointF(l0.cursorToX(first), top1) : QPointF(0, top1);
        // Reaches to the right edge of the last space, so a run of 54 pixels leaves 2 on each side
        // of a 50 pixel picture.
        const qreal run_width = l1.cursorToX(last) + nbsp_width_ - origin.x();
        const QRectF bounds(origin.x() + (run_width - placement.size.width()) / 2,
                            origin.y() + (line_height - placement.size.height()) / 2, placement.size.width(),
                            placement.size.height());
        if (placement.image.isNull()) {
            vorn_platform::logging::error(math_text_target, "markdown: an inline formula did not paint: {}",
                                          "no picture");
            continue;
        }
        p.drawImage(bounds, placement.image);
    }
}

// A new font changes both the size asked of the formulas and the width of a space, so the runs are
// measured again.
void MathText::changeEvent(QEvent* event) {
    InlineText::changeEvent(event);
    if (event->type() == QEvent::FontChange) lay_out_formulas();
}

}  // namespace vorn_widgets::documents::render
