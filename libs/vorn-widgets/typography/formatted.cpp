/*
 * Turns numbers and time differences into display text, and lays text out so that its digits keep
 * a constant width. RelativeTime puts the parts together: a refresh subtracts its moment from the
 * clock's wall time, has the difference worded and stores the words, which sizing and painting
 * then read. Both of those use the same digit cell, so a change from one digit to another doesn't
 * shift the text after it.
 */
#include "vorn-widgets/typography/formatted.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <fmt/format.h>

#include <cmath>

#include "vorn-base/contract.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

namespace vorn_widgets::typography {

namespace {

// Chooses one to four bytes by the size of the code point: the lead byte takes the top bits and
// each following byte takes six more. U+00A0 gives c2 a0.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

}  // namespace

std::string format_number(double value, std::size_t decimals, char32_t group, char32_t decimal) {
    if (decimals > 65535) vorn::contract_stop("Formatting argument out of range");
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The absolute value is formatted so that the text starts with a digit; a leading "-" would be
    // counted as a digit when grouping.
    const std::string written = fmt::format("{:.{}f}", std::fabs(value), decimals);
    const auto point = written.find('.');
    const std::string whole = written.substr(0, point);
    std::string out;
    // The sign is decided on the rounded text: -0.004 with two decimals is written "0.00" and gets
    // no minus, while -0.005001 becomes "0.01" and does.
    if (std::signbit(value) && written.find_first_of("123456789") != std::string::npos) out += "\u2212";
    const std::string sep = utf8(group);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // Counting the digits still to come aligns the groups to the right: for 1234567 the
        // separator goes in at i = 1 (six left) and i = 4 (three left).
        if (i > 0 && (whole.size() - i) % 3 == 0) out += sep;
        out += whole[i];
    }
    if (point != std::string::npos) out += utf8(decimal) + written.substr(point + 1);
    return out;
}

QString relative_time_text(std::int64_t d) {
    const std::int64_t s = d < 0 ? -d : d;
    if (s < 45) return i18n::tr("time.now");
    struct Row {
        std::int64_t below;
        const char* unit;
        std::int64_t half, size;  // n = (s + half) / size; size 0: n is 1
    } const rows[] = {
        {90, "minute", 0, 0},       {2'700, "minute", 30, 60},
        {5'400, "hour", 0, 0},      {79'200, "hour", 1'800, 3'600},
        {129'600, "day", 0, 0},     {2'246'400, "day", 43'200, 86'400},
        {3'888'000, "month", 0, 0}, {27'648'000, "month", 1'296'000, 2'592'000},
        {47'347'200, "year", 0, 0}, {INT64_MAX, "year", 15'768'000, 31'536'000},
    };
    // The first row whose limit exceeds s wins, so the rows must stay in ascending order. A
    // singular row ends where rounding in the next one reaches 2: 89 s is one minute, 90 s gives
    // (90 + 30) / 60 = 2, and 2,699 s gives 45 minutes before 2,700 s turns into one hour.
    const Row* row = rows;
    while (s >= row->below) ++row;
    const std::int64_t n = row->size ? (s + row->half) / row->size : 1;
    const std::string key = fmt::format("time.{}.{}", row->unit, row->size ? "other" : "one");
    const std::string count = std::to_string(n);
    const std::string span = i18n::tr(key, {{"n", count}}).toStdString();
    return i18n::tr(d >= 0 ? "time.ago" : "time.in", {{"span", span}});
}

namespace {
qreal digit_cell(const QFontMetricsF& m) {
    qreal w = 0;
    for (char c = '0'; c <= '9'; ++c) w = std::max(w, m.horizontalAdvance(QLatin1Char(c)));
    return w;
}
}  // namespace

qreal tabular_width(const QFont& font, const QString& text) {
    QFontMetricsF m(font);
    const qreal cell = digit_cell(m);
    qreal w = 0;
    for (QChar c : text) w += c.isDigit() ? cell : m.horizontalAdvance(c);
    return w;
}

void draw_tabular(QPainter& painter, const QRectF& rect, const QString& text) {
    QFontMetricsF m(painter.font());
    const qreal cell = digit_cell(m);
    // drawText places text by its baseline, so the ascent is added to the centred top: a 30 px
    // rect with a 20 px font of ascent 16 puts it 21 px down.
    const qreal baseline = rect.top() + (rect.height() - m.height()) / 2 + m.ascent();
    qreal x = rect.left();
    // Runs of non-digits are drawn whole so that shaping (Chinese text, marks) stays intact.
    QString run;
    // Draws the collected run at x and moves x past it, so it has to run before a digit is placed.
    auto flush = [&] {
        if (run.isEmpty()) return;
        painter.drawText(QPointF(x, baseline), run);
        x += m.horizontalAdvance(run);
        run.clear();
    };
    for (QChar c : text) {
        if (c.isDigit()) {
            flush();
            // A digit narrower than the cell is centred in it, with half of the spare width on
            // either side.
            painter.drawText(QPointF(x + (cell - m.horizontalAdvance(c)) / 2, baseline), QString(c));
            x += cell;
        } else {
            run += c;
        }
    }
    // Text that ends in non-digits, such as the words after a count, is still waiting in the run
    // here.
    flush();
}

RelativeTime::RelativeTime(std::string_view id, std::chrono::system_clock::time_point at, QWidget* parent)
    : QWidget(parent), at_(at) {
    vorn_qt::ids::set_id(this, id);
    refresh();
}

void RelativeTime::refresh() {
    const auto d = std::chrono::floor<std::chrono::seconds>(vorn_qt::clock().wall()) -
                   std::chrono::floor<std::chrono::seconds>(at_);
    QString next = relative_time_text(d.count());
    if (next != text_) {
        text_ = std::move(next);
        setAccessibleName(text_);
        // text_ is already replaced at this point, because the layout asks sizeHint again and that
        // measures text_.
        updateGeometry();
        update();
    }
    // Scheduled outside the condition: an unchanged text must not end the refreshing.
    vorn_qt::clock().after(refresh_every, this, [this] { refresh(); });
}

QSize RelativeTime::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(tabular_width(font(), text_))), fontMetrics().height());
}

void RelativeTime::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    draw_tabular(p, rect(), text_);
}

}  // namespace vorn_widgets::typography
