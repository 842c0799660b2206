/*
 * Draws an on/off pill from a value its owner holds and animates from one value to the other. A
 * click only reports the opposite value; the look changes once the owner calls set_on(), which
 * notes the start time and asks for repaints until the slide ends. Painting then works out the
 * thumb's place and the colours from the clock, so no animation state is stored beyond the start
 * time and the change count. A count of 0 means the value has never changed and is drawn settled.
 */
#include "vorn-widgets/forms/switch.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/frames.hpp"
#include "vorn-widgets/buttons/size.hpp"
#include "vorn-widgets/theme/color.hpp"

namespace vorn_widgets::forms {

namespace {
// `travel` follows from the others: the thumb is 18 - 2 * 2 = 14 px wide, and 32 - 2 * 2 - 14
// leaves 14 px to move. Change them together, or the thumb stops short of the edge or runs past
// it.
constexpr qreal track_w = 32, track_h = 18, pad = 2, travel = 14, gap = 8;
QFont label_font() { return buttons::ui_font(13, QFont::Normal); }

// The start and settled values of a value's slide.
struct Row {
    theme::Hsla track_start, track_end, thumb_start, thumb_end;
    float from, to;
};
// The start values of one case are the settled values of the other, so both must be edited
// together or the slide begins with a jump.
Row row_of(bool on) {
    const auto& c = th().palette;
    if (on) return {c.border_strong, c.accent, c.fg_muted, c.on_accent, 0, 1};
    return {c.accent, c.border_strong, c.on_accent, c.fg_muted, 1, 0};
}
}  // namespace

Switch::Switch(std::string_view id, bool on, QWidget* parent) : Pressable(parent), on_(on) {
    vorn_qt::ids::set_id(this, id);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Records the first value as the baseline that set_on() compares later ones with.
    count_ = changes_.track(on_);
}

void Switch::set_on(bool on) {
    const auto count = changes_.track(on);
    on_ = on;
    // The same value given again leaves the count alone, so an owner may repeat it at each refresh
    // without restarting the slide.
    if (count == count_) return;
    count_ = count;
    started_ = vorn_qt::clock().now();
    // Uses the same duration as progress(), so the repaints last as long as the slide does.
    buttons::repaint_until(this, started_ + motion::duration(slide));
}

void Switch::set_label(std::optional<QString> label) {
    label_ = std::move(label);
    refresh_name();
    updateGeometry();
}

void Switch::set_accessible_label(std::optional<QString> label) {
    accessible_label_ = std::move(label);
    refresh_name();
}

void Switch::set_disabled(bool disabled) { set_mode(disabled ? Mode::Disabled : Mode::Active); }

// The visible label wins whenever it is set, even to an empty string; with neither set the name is
// empty.
void Switch::refresh_name() { setAccessibleName(label_.value_or(accessible_label_.value_or(QString()))); }

void Switch::a11y_state(QAccessible::State& s) const {
    s.checkable = true;
    s.checked = on_;
}

void Switch::on_click() {
    vorn_platform::logging::info("vorn_widgets::forms::switch", "switch {}: {}",
                                 vorn_qt::ids::debug_id(this).toStdString(), on_ ? "off" : "on");
    // `on_` stays as it is here: a switch that is on logs "off", emits false and goes on showing
    // on until set_on(false).
    Q_EMIT toggled(!on_);
}

float Switch::progress() const {
    // `started_` holds no real start time before the first change, so the elapsed time would mean
    // nothing.
    if (count_ == 0) return 1;
    return vorn_qt::motion::progress(vorn_qt::clock().now() - started_, motion::duration(slide));
}

qreal Switch::thumb_margin() const {
    const Row r = row_of(on_);
    if (count_ == 0) return travel * r.to;
    // Only the position is sprung; the colours blend by the plain progress.
    const float eased = vorn_qt::motion::spring(progress());
    return travel * vorn_qt::motion::lerp(r.from, r.to, eased);
}

theme::Hsla Switch::thumb_color() const {
    const Row r = row_of(on_);
    return count_ == 0 ? r.thumb_end : theme::mix(r.thumb_start, r.thumb_end, progress());
}

theme::Hsla Switch::track_color() const {
    const Row r = row_of(on_);
    return count_ == 0 ? r.track_end : theme::mix(r.track_start, r.track_end, progress());
}

QSize Switch::sizeHint() const {
    qreal w = track_w, h = track_h;
    if (label_) {
        QFontMetricsF m(label_font());
        w += gap + m.horizontalAdvance(*label_);
        h = std::max(h, m.height());
    }
    // Rounded up so that a fractional text width does not cut off the label's end.
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void Switch::paintEvent(QPaintEvent*) {
    const auto& pal = th().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - track_h) / 2, track_w, track_h);
    // The half opacity covers the pill and thumb only; it is undone before the label, which has
    // its own disabled colour.
    p.save();
    if (mode() == Mode::Disabled) p.setOpacity(0.5);
    p.setPen(hasFocus() ? QPen(pal.focus.qcolor(), 1) : Qt::NoPen);
    p.setBrush(track_color().qcolor());
    // The half-pixel inset keeps the 1 px focus outline, which is centred on the path, inside the
    // track.
    p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), track_h / 2, track_h / 2);
    const qreal side = track_h - 2 * pad;
    const QRectF thumb(track.left() + pad + thumb_margin(), track.top() + pad, side, side);
    // The thumb's shadow: 1 px down, 2 px blur, far stronger in the dark appearance.
    const float shadow_alpha = th().is_dark() ? 0.4f : 0.06f;
    QColor shade = pal.shadow.qcolor();
    // Two stacked ellipses, 1 px and 0.5 px larger than the thumb on each side, imitate the blur;
    // each carries half the alpha, so the shade is denser where they overlap.
    for (int i = 2; i >= 1; --i) {
        shade.setAlphaF(shadow_alpha / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawEllipse(thumb.translated(0, 1).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0));
    }
    p.setBrush(thumb_color().qcolor());
    p.drawEllipse(thumb);
    p.restore();
    if (label_) {
        p.setFont(label_font());
        p.setPen((mode() == Mode::Disabled ? pal.fg_disabled : pal.fg).qcolor());
        p.drawText(QRectF(track_w + gap, 0, width() - track_w - gap, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, *label_);
    }
}

}  // namespace vorn_widgets::forms
