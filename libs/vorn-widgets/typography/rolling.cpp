/*
 * Pads numbers and paints a number that moves from its old value to a new one, either as rolling
 * digit columns or as a single counting text. set_value() stores the old and new targets and
 * starts the animation; each paint reads its progress, eases it and works out the column offsets
 * or the number in between. Both ways use the same formatting, as do the size hint and the
 * accessible name.
 */
#include "vorn-widgets/typography/rolling.hpp"

#include <QPainter>

#include <array>
#include <bit>
#include <cmath>

#include "vorn-base/contract.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/theme/theme.hpp"
#include "vorn-widgets/typography/formatted.hpp"

namespace vorn_widgets::typography {

namespace {

constexpr std::string_view minus = "\u2212";

// Widths are counted in code points: the minus sign is one here but three bytes in UTF-8.
std::u32string chars(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU32String();
}

std::string shown(double value, std::size_t decimals, std::size_t min_width) {
    return zero_pad(format_number(value, decimals, U',', U'.'), min_width);
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

// The enum's value is the index, so the table must keep the enum's order and have an entry for
// each step.
float text_size_px(TextSize size) {
    static constexpr std::array<float, 8> px = {11, 12, 13, 14, 16, 20, 24, 32};
    return px[static_cast<std::size_t>(size)];
}

// The width includes the sign, and the zeros go behind it: "−5" at width 4 gives "−005". Text that
// is already wide enough is returned unchanged. Only U+2212 counts as a sign.
std::string zero_pad(std::string_view text, std::size_t width) {
    if (width > 65535) vorn::contract_stop("Formatting argument out of range");
    const bool signed_text = text.size() >= 3 && text.starts_with(minus);
    const std::string_view body = signed_text ? text.substr(minus.size()) : text;
    // Width 0 is handled apart because the subtraction is unsigned and would wrap.
    const std::size_t target = signed_text ? (width == 0 ? 0 : width - 1) : width;
    const std::size_t count = chars(body).size();
    std::string out = signed_text ? std::string(minus) : std::string();
    if (count < target) out.append(target - count, '0');
    out.append(body);
    return out;
}

// Needs width to be at least the text's length, as the subtraction is unsigned; callers pass the
// larger of two lengths.
std::u32string space_pad(std::size_t width, const std::u32string& text) {
    return std::u32string(width - text.size(), U' ') + text;
}

// Aligns both texts at the right, so equal places share a column. From 99 to 100 the columns roll
// 0 to 1, 9 to 0 and 9 to 0. From 100 to 99 the first column becomes a blank that does not roll.
std::vector<RollColumn> roll_columns(double from, double to, std::size_t decimals, std::size_t min_width) {
    const std::u32string a = chars(shown(from, decimals, min_width));
    const std::u32string b = chars(shown(to, decimals, min_width));
    const std::size_t w = std::max(a.size(), b.size());
    const std::u32string old_chars = space_pad(w, a);
    const std::u32string new_chars = space_pad(w, b);
    std::vector<RollColumn> out;
    for (std::size_t i = 0; i < w; ++i) {
        RollColumn c;
        c.shown = new_chars[i];
        c.digit = is_digit(new_chars[i]);
        if (c.digit) {
            // A place that held a blank, a sign or a separator starts its roll at 0.
            c.from = is_digit(old_chars[i]) ? static_cast<int>(old_chars[i] - U'0') : 0;
            c.to = static_cast<int>(new_chars[i] - U'0');
        }
        out.push_back(c);
    }
    return out;
}

AnimatedNumber::AnimatedNumber(std::string_view id, double value, std::size_t decimals, std::size_t min_width,
                               QWidget* parent)
    : QWidget(parent),
      change_{value, value, 0},
      decimals_(decimals),
      min_width_(min_width),
      animation_(this, duration, nullptr) {
    vorn_qt::ids::set_id(this, id);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(shown(value, decimals, min_width)));
}

void AnimatedNumber::set_value(double value) {
    // Compares bits, so setting the same NaN again does not restart the animation, while 0.0 and
    // -0.0 count as different.
    if (std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(change_.to)) return;
    // The roll starts from the previous target, even if the last animation had not reached it.
    change_ = {change_.to, value, change_.generation + 1};
    // The accessible name takes the final value at once and does not follow the animation.
    setAccessibleName(QString::fromStdString(shown(value, decimals_, min_width_)));
    animation_.start();
    updateGeometry();
}

void AnimatedNumber::set_counting(bool counting) {
    counting_ = counting;
    update();
}

void AnimatedNumber::set_size(TextSize size) {
    size_ = size;
    updateGeometry();
}

void AnimatedNumber::set_color(std::optional<theme::Hsla> color) {
    color_ = color;
    update();
}

// Before the first change the value is used directly. The formula would give NaN for an infinite
// start value, since infinity minus infinity is NaN.
QString AnimatedNumber::text_now() const {
    const float e = vorn_qt::motion::ease_out_cubic(animation_.progress());
    const double value =
        change_.generation == 0 ? change_.to : change_.from + (change_.to - change_.from) * e;
    return QString::fromStdString(shown(value, decimals_, min_width_));
}

std::vector<RollColumn> AnimatedNumber::columns() const {
    return roll_columns(change_.from, change_.to, decimals_, min_width_);
}

// The number of lines the strip has moved up: from 9 to 0 at an eased progress of 0.5 it is 4.5.
// Equal digits stay still at any progress.
float AnimatedNumber::roll(const RollColumn& column) const {
    const float e = vorn_qt::motion::ease_out_cubic(animation_.progress());
    return static_cast<float>(column.from) + static_cast<float>(column.to - column.from) * e;
}

QFont AnimatedNumber::number_font() const {
    QFont f(QString::fromStdString(th().ui_font));
    f.setPixelSize(static_cast<int>(std::lround(text_size_px(size_) * th().text_scale)));
    return f;
}

// Rounded to whole device pixels, then taken back to logical ones: 16 × 1.2 at ratio 1.5 is 28.8,
// so 29 / 1.5 ≈ 19.33.
qreal AnimatedNumber::line_height() const {
    const qreal dpr = devicePixelRatioF();
    return std::round(text_size_px(size_) * th().text_scale * 1.2 * dpr) / dpr;
}

// Pads the new text to the longer of the two, so the columns that paintEvent lays out fit while a
// number gets shorter.
QSize AnimatedNumber::sizeHint() const {
    const QString widest =
        QString::fromStdU32String(space_pad(std::max(chars(shown(change_.from, decimals_, min_width_)).size(),
                                                     chars(shown(change_.to, decimals_, min_width_)).size()),
                                            chars(shown(change_.to, decimals_, min_width_))));
    return {static_cast<int>(std::ceil(tabular_width(number_font(), widest))),
            static_cast<int>(std::ceil(line_height()))};
}

void AnimatedNumber::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(number_font());
    p.setPen(color_.value_or(th().palette.fg).qcolor());
    const qreal l = line_height();
    if (counting_) {
        draw_tabular(p, QRectF(0, 0, width(), l), text_now());
        return;
    }
    // A strip is ten lines tall, so without the clip its other digits could be drawn outside the
    // widget.
    p.setClipRect(rect());
    // Each digit column shows a strip of "0" to "9", moved up by the rolled number of lines.
    const qreal cell = tabular_width(number_font(), QStringLiteral("0"));
    qreal x = 0;
    for (const RollColumn& c : columns()) {
        const QString ch = QString::fromStdU32String(std::u32string(1, c.shown));
        const qreal w = c.digit ? cell : tabular_width(number_font(), ch);
        if (!c.digit) {
            // A blank is not drawn but still takes up its width below.
            if (c.shown != U' ') p.drawText(QRectF(x, 0, w, l), Qt::AlignCenter, ch);
        } else {
            // At a roll of 4.5 the digit 4 sits half a line above the top and 5 half a line below
            // it, so half of each is seen.
            const qreal top = -roll(c) * l;
            for (int d = 0; d < 10; ++d)
                p.drawText(QRectF(x, top + d * l, w, l), Qt::AlignCenter, QString::number(d));
        }
        x += w;
    }
}

}  // namespace vorn_widgets::typography
