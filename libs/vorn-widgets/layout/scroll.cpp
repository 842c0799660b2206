/*
 * Scrolls content in a Qt scroll area with hidden bars and draws thin bars over it. The hidden
 * bars still hold position and range. ScrollArea presents them as offsets from 0 down to minus the
 * maximum; Scrollbar places its thumb from these and writes a new offset while dragged. Each
 * change of value returns through offset_moved, which notes the time from which the bars' fade is
 * worked out. Focused items are brought into view by reveal_in, which moves the hidden bar
 * directly and so takes the same path back.
 */
#include "vorn-widgets/layout/scroll.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/ids.hpp"
#include "vorn-widgets/buttons/frames.hpp"
#include "vorn-widgets/layout/scroll_aids.hpp"
#include "vorn-widgets/motion/duration.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_widgets::layout::scroll {

namespace {
constexpr auto target = "vorn_widgets::layout::scroll";
}  // namespace

ScrollBody::ScrollBody(bool vertical_only, QWidget* parent)
    : QScrollArea(parent), vertical_only_(vertical_only) {
    vorn_qt::ids::set_id(this, "scroll-body");
    // A scrolling body is no stop of its own: a press on what it shows leaves the keyboard where it was,
    // and Tab goes to the controls inside it.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // One watch on the application covers items at any depth, including those added later.
    focus_watch_ = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget*, QWidget* now) { reveal_focused(now); });
}

// The children are destroyed after this body, by QWidget's destructor, and a focused one hands the focus on
// as it goes: the watch ends here, before it could reach a body that is no longer one.
ScrollBody::~ScrollBody() { disconnect(focus_watch_); }

void ScrollBody::reveal_focused(QWidget* item) {
    // `item` is null when the focus leaves the application, and it may belong to a different part
    // of the window; both are ignored.
    if (!item || !widget() || !widget()->isAncestorOf(item)) return;
    const QRectF bounds(item->mapTo(widget(), QPoint(0, 0)), QSizeF(item->size()));
    bool moved = reveal_in(this, bounds, Axis::Vertical);
    // The call stands before the || so that it runs even when the vertical axis has already moved.
    if (!vertical_only_) moved = reveal_in(this, bounds, Axis::Horizontal) || moved;
    if (!moved) return;
    vorn_platform::logging::info(target, "scroll: a focused stop came into view");
    viewport()->update();
}

void ScrollBody::wheelEvent(QWheelEvent* e) {
    // An ordinary wheel reports no pixel delta, so its angle steps are used instead.
    const QPoint d = e->pixelDelta().isNull() ? e->angleDelta() : e->pixelDelta();
    const int max_x = vertical_only_ ? 0 : horizontalScrollBar()->maximum();
    // A direction counts when it has somewhere to go. Otherwise the event stays unaccepted and Qt
    // offers it to the parent, so an outer area can scroll.
    const bool takes = (d.y() != 0 && verticalScrollBar()->maximum() > 0) || (d.x() != 0 && max_x > 0);
    if (takes && !(vertical_only_ && d.y() == 0)) QScrollArea::wheelEvent(e);
    // Set after the base handler, which may have changed the accepted state itself.
    e->setAccepted(takes);
}

// QScrollArea's own version would also scroll the newly focused child into view, by its own
// margins. Going past it leaves that movement to reveal_focused.
bool ScrollBody::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

// Full while hovered and zero if nothing has ever scrolled. After a move the bar stays full for
// `hold`, then falls in a straight line over the fade's duration: halfway through it is 0.5. The
// clamps keep it at 1 during the hold and at 0 after the end.
float bar_opacity(const Activity& a, std::chrono::nanoseconds now) {
    if (a.hovered) return 1;
    if (!a.last_active) return 0;
    const auto t = std::max(std::chrono::nanoseconds(0), now - *a.last_active - hold);
    const auto d = motion::duration(fade);
    return 1 -
           std::min(std::chrono::duration<float>(t).count() / std::chrono::duration<float>(d).count(), 1.0f);
}

// The thumb covers the same share of the track as the viewport does of the content. A viewport of
// 200 with 600 more to scroll gives 200 * 200 / 800 = 50 and a travel of 150, before min_thumb is
// applied. The length is capped at the track's, so the travel is not negative.
Thumb thumb_of(qreal v, qreal m) {
    const qreal length = std::min(std::max(v * v / (v + m), min_thumb), v);
    return {length, v - length};
}

// Offsets are zero or negative: -300 of 600 with a travel of 150 puts the thumb at 75. `m` must be
// above zero, which is why callers ask shown() first.
qreal thumb_position(qreal o, qreal m, qreal travel) { return std::clamp(-o / m, 0.0, 1.0) * travel; }

// The reverse of thumb_position. A thumb that started at 0, was grabbed at 10 and is pulled to 85
// lands at 75; with a travel of 150 and an extent of 600 that is an offset of -300. Dragging past
// either end stops at that end.
qreal drag_offset(qreal thumb_start, qreal pointer, qreal grab, qreal travel, qreal extent) {
    // Written as a negation so that a NaN is turned away too, before the division.
    if (!(travel > 0)) return 0;
    return -std::clamp((thumb_start + pointer - grab) / travel, 0.0, 1.0) * extent;
}

// The result is subtracted from the scroll position, so a negative one scrolls forward. With 0 to
// 100 in view, an item from 80 to 130 gives max(-30, -80) = -30, just enough to show its end. One
// from 50 to 250 gives max(-150, -50) = -50: it does not fit, so its start is lined up with the
// viewport's.
qreal reveal_delta(qreal vs, qreal ve, qreal is, qreal ie) {
    if (is < vs) return vs - is;
    if (ie > ve) return std::max(ve - ie, vs - is);
    return 0;
}

// --- Scrollbar ---

Scrollbar::Scrollbar(std::string_view id, ScrollSource* source, Axis axis, QWidget* parent)
    : QWidget(parent), source_(source), axis_(axis) {
    vorn_qt::ids::set_id(this, id);
    // Without tracking, moves arrive only while a button is down and the thumb could not light up
    // under the pointer.
    setMouseTracking(true);
}

float Scrollbar::opacity() const { return std::clamp(source_->bar_opacity(), 0.0f, 1.0f); }

qreal Scrollbar::viewport_length() const {
    const QSizeF v = source_->viewport_size();
    return axis_ == Axis::Vertical ? v.height() : v.width();
}

qreal Scrollbar::extent() const {
    const QPointF m = source_->max_offset();
    return axis_ == Axis::Vertical ? m.y() : m.x();
}

qreal Scrollbar::offset() const {
    const QPointF o = source_->offset();
    return axis_ == Axis::Vertical ? o.y() : o.x();
}

qreal Scrollbar::along(QPointF p) const { return axis_ == Axis::Vertical ? p.y() : p.x(); }

bool Scrollbar::shown() const {
    const Thumb t = thumb_of(viewport_length(), extent());
    return extent() > 0 && t.travel > 0 && opacity() > 0;
}

QRectF Scrollbar::thumb_rect() const {
    const qreal m = extent();
    const Thumb t = thumb_of(viewport_length(), m);
    const qreal p = thumb_position(offset(), m, t.travel);
    // The track's padding sits on the side away from the window edge.
    if (axis_ == Axis::Vertical) return {track_padding, p, thumb_thickness, t.length};
    return {p, track_padding, t.length, thumb_thickness};
}

// Whether the bar takes the mouse is decided here, so a change of visibility has its effect on
// clicks with the next repaint. A running drag keeps the mouse even if the bar fades.
void Scrollbar::paintEvent(QPaintEvent*) {
    // An invisible bar must not take the content's clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown() && !drag_start_);
    if (!shown()) return;
    const auto& pal = theme::Theme::global().palette;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    p.setPen(Qt::NoPen);
    p.setBrush(pal.fg.alpha(thumb_hovered_ || drag_start_ ? 0.42f : 0.22f).qcolor());
    p.drawRoundedRect(thumb_rect(), thumb_thickness / 2, thumb_thickness / 2);
}

void Scrollbar::mousePressEvent(QMouseEvent* e) {
    // A press on the track outside the thumb does nothing (no paging).
    e->accept();
    if (e->button() != Qt::LeftButton || !shown() || !thumb_rect().contains(e->position())) return;
    // The thumb's position is frozen at the press. The thumb moves during the drag, so measuring
    // from where it is now would count the movement twice.
    drag_start_ = along(thumb_rect().topLeft());
    grab_.reset();
}

void Scrollbar::mouseMoveEvent(QMouseEvent* e) {
    const bool over = shown() && thumb_rect().contains(e->position());
    if (over != thumb_hovered_) {
        thumb_hovered_ = over;
        update();
    }
    if (!drag_start_) return;
    const qreal q = along(e->position());
    // The grab point is taken at the first move, not at the press, so that move works out to the
    // offset the thumb already stands for and nothing jumps.
    if (!grab_) grab_ = q;
    const qreal m = extent();
    const qreal o = drag_offset(*drag_start_, q, *grab_, thumb_of(viewport_length(), m).travel, m);
    const QPointF now = source_->offset();
    // The other axis keeps its offset.
    source_->set_offset(axis_ == Axis::Vertical ? QPointF(now.x(), o) : QPointF(o, now.y()));
}

void Scrollbar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    drag_start_.reset();
    grab_.reset();
    update();
}

void Scrollbar::leaveEvent(QEvent*) {
    thumb_hovered_ = false;
    update();
}

// --- ScrollArea ---

ScrollArea::ScrollArea(std::string_view id, QWidget* content, Axes axes, QWidget* parent)
    : QWidget(parent), axes_(axes), body_(new ScrollBody(axes == Axes::Vertical, this)) {
    vorn_qt::ids::set_id(this, id);
    // Qt fits the content to the viewport as far as its minimum size allows; what sticks out
    // beyond that gives the hidden bars their range.
    body_->setWidgetResizable(true);
    if (axes_ == Axes::Vertical) content->setMinimumWidth(0);
    body_->setWidget(content);
    // The area shows what is behind it (Qt fills a scroll area's content with its own palette).
    content->setAutoFillBackground(false);
    bar_y_ = new Scrollbar("scrollbar-y", this, Axis::Vertical, this);
    if (axes_ == Axes::Both) bar_x_ = new Scrollbar("scrollbar-x", this, Axis::Horizontal, this);
    // A changed value is scrolling and restarts the hold. A changed range merely alters the
    // thumb's length, so it repaints without counting as activity.
    for (auto* bar : {body_->verticalScrollBar(), body_->horizontalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, [this] { offset_moved(); });
        connect(bar, &QScrollBar::rangeChanged, this, [this] { repaint_bars(); });
    }
}

void ScrollArea::set_shadow(bool on) {
    if (on == (shadow_ != nullptr)) return;
    if (on) {
        shadow_ = new scroll_aids::ScrollShadow(body_, this);
        shadow_->show();
    } else {
        delete shadow_;
        shadow_ = nullptr;
    }
    // A new shadow has no geometry yet and is stacked above the bars, so both are put right at
    // once.
    place_overlays();
}

QPointF ScrollArea::offset() const {
    return {-qreal(body_->horizontalScrollBar()->value()), -qreal(body_->verticalScrollBar()->value())};
}

QPointF ScrollArea::max_offset() const {
    // Content wider than a vertical area still gives the hidden bar a range, which must not show
    // up as room to scroll.
    const qreal x = axes_ == Axes::Vertical ? 0 : body_->horizontalScrollBar()->maximum();
    return {x, qreal(body_->verticalScrollBar()->maximum())};
}

void ScrollArea::set_offset(QPointF o) {
    // The Qt bar limits the value to its range and reports a change through valueChanged, so
    // callers need neither clamp nor repaint.
    if (axes_ == Axes::Both) body_->horizontalScrollBar()->setValue(std::lround(-o.x()));
    body_->verticalScrollBar()->setValue(std::lround(-o.y()));
}

QSizeF ScrollArea::viewport_size() const { return QSizeF(body_->viewport()->size()); }

float ScrollArea::bar_opacity() const {
    return bars_always_ ? 1.0f : scroll::bar_opacity(activity_, vorn_qt::clock().now());
}

void ScrollArea::set_bars_always(bool on) {
    bars_always_ = on;
    repaint_bars();
}

// `rect` is in the content's coordinates, as is the bar's value, which marks the first visible
// pixel along the axis.
bool reveal_in(QScrollArea* area, QRectF rect, Axis axis) {
    QScrollBar* bar = axis == Axis::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    const QSize viewport = area->viewport()->size();
    const qreal start = bar->value(),
                end = start + (axis == Axis::Vertical ? viewport.height() : viewport.width());
    const qreal d = axis == Axis::Vertical ? reveal_delta(start, end, rect.top(), rect.bottom())
                                           : reveal_delta(start, end, rect.left(), rect.right());
    if (d == 0) return false;
    const int before = bar->value();
    bar->setValue(static_cast<int>(std::lround(start - d)));
    // The bar may have limited or rounded the target back to where it stood, so the value itself
    // is compared.
    return bar->value() != before;
}

bool ScrollArea::reveal(QRectF rect, Axis axis) {
    // A vertical area never scrolls sideways, whatever its content's width.
    if (axis == Axis::Horizontal && axes_ == Axes::Vertical) return false;
    return reveal_in(body_, rect, axis);
}

void ScrollArea::offset_moved() {
    const QPointF now = offset();
    // An unchanged offset must not renew last_active, or the bars would light up without any
    // scrolling.
    if (now == activity_.offset) return;
    activity_.offset = now;
    activity_.last_active = vorn_qt::clock().now();
    repaint_bars();
}

void ScrollArea::repaint_bars() {
    // The fade runs frame by frame until it has ended, without further input.
    const auto until = activity_.last_active.value_or(vorn_qt::clock().now()) + hold + motion::duration(fade);
    // bar_x_ exists only in an area that scrolls both ways.
    for (QWidget* bar : {static_cast<QWidget*>(bar_y_), static_cast<QWidget*>(bar_x_)})
        if (bar) buttons::repaint_until(bar, until);
}

void ScrollArea::place_overlays() {
    body_->setGeometry(rect());
    if (shadow_) shadow_->setGeometry(rect());
    const int t = int(track_thickness);
    bar_y_->setGeometry(width() - t, 0, t, height());
    if (bar_x_) bar_x_->setGeometry(0, height() - t, width(), t);
    // The last one raised lies on top, so the bars end up above the shadow, and both above the
    // content.
    if (shadow_) shadow_->raise();
    bar_y_->raise();
    if (bar_x_) bar_x_->raise();
}

void ScrollArea::resizeEvent(QResizeEvent*) { place_overlays(); }

// Moving onto a child inside the area sends the area no leave event, so the bars stay lit while
// the pointer is anywhere within it.
void ScrollArea::enterEvent(QEnterEvent*) {
    activity_.hovered = true;
    repaint_bars();
}

void ScrollArea::leaveEvent(QEvent*) {
    activity_.hovered = false;
    repaint_bars();
}

// --- RevealOnFocus ---

RevealOnFocus::RevealOnFocus(QWidget* item, QScrollArea* area, Axis axis)
    : QObject(item), item_(item), area_(area), axis_(axis) {
    // The item is this object's parent, so the filter goes away together with it.
    item_->installEventFilter(this);
}

bool RevealOnFocus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == item_ && event->type() == QEvent::FocusIn && area_->widget()) {
        // mapTo needs an ancestor, so the item must sit inside the area's content.
        const QRectF bounds(item_->mapTo(area_->widget(), QPoint(0, 0)), QSizeF(item_->size()));
        if (reveal_in(area_, bounds, axis_)) {
            vorn_platform::logging::info(target, "scroll: a focused stop came into view");
            area_->viewport()->update();
        }
    }
    // The event is only observed; returning false lets the item handle its focus as usual.
    return false;
}

}  // namespace vorn_widgets::layout::scroll
