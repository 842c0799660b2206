/*
 * Cuts a line to a width by searching for the longest head that fits with an ellipsis, and paints
 * the result in a widget. The widget stores the full text and cuts it anew at each paint, so a
 * resize needs no bookkeeping. Setters return early on an equal value; text and font changes also
 * renew the layout, while colour and alignment only repaint.
 */
#include "vorn-widgets/typography/fitted.hpp"

#include <QPainter>

#include <cmath>

#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::typography::fit {

namespace {
const QString ellipsis = QStringLiteral("\u2026");

bool trimmed_away(char32_t c) {
    return QChar::isSpace(c) || c == U',' || c == U'.' || c == U':' || c == U';';
}

// Takes the first k code points, so a surrogate pair is never split. Trimming makes neighbouring k
// give the same string: for "Hello, world", k = 5, 6 and 7 all yield "Hello…".
QString candidate(const QList<uint>& scalars, qsizetype k) {
    while (k > 0 && trimmed_away(scalars[k - 1])) --k;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()), k) + ellipsis;
}
}  // namespace

QString fit(const QString& text, const QFontMetricsF& metrics, qreal width) {
    // Written as a negation so that NaN also ends here.
    if (!(width > 0)) return {};
    if (metrics.horizontalAdvance(text) <= width) return text;
    if (metrics.horizontalAdvance(ellipsis) > width) return {};
    const QList<uint> scalars = text.toUcs4();
    qsizetype lo = 0, hi = scalars.size();
    // Binary search in which `lo` always fits: k = 0 is the bare ellipsis, checked above. `mid`
    // rounds up so the range shrinks: with lo = 3 and hi = 4, rounding down would give 3 again and
    // loop forever.
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(candidate(scalars, mid)) > width)
            hi = mid - 1;
        else
            lo = mid;
    }
    return candidate(scalars, lo);
}

Ellipsis::Ellipsis(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    font_ = font();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The window sets its title and status texts at every redraw: only a change lays the text out again.
void Ellipsis::set_text(QString text) {
    if (text == text_) return;
    text_ = std::move(text);
    updateGeometry();
    update();
}

void Ellipsis::set_font(QFont font) {
    if (font == font_) return;
    font_ = std::move(font);
    updateGeometry();
    update();
}

void Ellipsis::set_color(QColor color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void Ellipsis::set_alignment(Qt::Alignment a) {
    if (a == align_) return;
    align_ = a;
    update();
}

QString Ellipsis::shown() const { return fit(text_, QFontMetricsF(font_), width()); }

QSize Ellipsis::sizeHint() const {
    QFontMetricsF m(font_);
    // Width rounds up: text 57.2 wide asks for 58, whereas 57 would already cut it.
    return {int(std::ceil(m.horizontalAdvance(text_))), int(std::round(m.height()))};
}

// It may shrink below its text's width: that is what the cut is for.
QSize Ellipsis::minimumSizeHint() const { return {0, sizeHint().height()}; }

void Ellipsis::paintEvent(QPaintEvent*) {
    const QString line = shown();
    if (line.isEmpty()) return;
    QPainter p(this);
    p.setFont(font_);
    // The theme colour is read at paint time, so a widget without its own colour follows palette
    // changes.
    p.setPen(color_.isValid() ? color_ : theme::Theme::global().palette.fg.qcolor());
    QFontMetricsF m(font_);
    const qreal free = std::max(0.0, width() - m.horizontalAdvance(line));
    const qreal x = align_ & Qt::AlignRight ? free : align_ & Qt::AlignHCenter ? free / 2 : 0;
    p.drawText(QPointF(x, (height() - m.height()) / 2 + m.ascent()), line);
}

}  // namespace vorn_widgets::typography::fit
