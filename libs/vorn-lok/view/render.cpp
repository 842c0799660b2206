/*
 * Paints a document view and turns the widget's Qt events into calls on that view. A change in the
 * view shows up as a signal, which schedules a frame; the frame lays out a plan, compares it with
 * the plan last painted and repaints just the region that differs. The paint lays out again,
 * stores its plan as the new base for comparison and draws it. Plans are in window coordinates, so
 * pointer positions, hint placement and damage are converted through the widget's origin. The
 * comparison has to run before the stored plan and bounds are replaced.
 */
#include "vorn-lok/view/render.hpp"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

#include "vorn-lok/view/actions.hpp"
#include "vorn-lok/view/border_drag.hpp"
#include "vorn-lok/view/formula.hpp"
#include "vorn-lok/view/hints.hpp"
#include "vorn-lok/view/ime.hpp"
#include "vorn-lok/view/keyboard.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-lok/view/off.hpp"
#include "vorn-lok/view/pointer.hpp"
#include "vorn-lok/view/scroll_bars.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/actions.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-widgets/shell/status.hpp"
#include "vorn-widgets/theme/theme.hpp"

namespace vorn_lok::view {

namespace logging = vorn_platform::logging;

namespace {

constexpr std::string_view kRenderTarget = "vorn_lok::view::render";

QRectF qrect(const ViewRect& r) { return {r.x, r.y, r.width, r.height}; }

// A rectangle whose corners lie on the device pixel grid, so that rectangles sharing an edge share it
// exactly after scaling.
QRectF snapped(const ViewRect& r, qreal ratio) {
    // Each edge is scaled to device pixels, rounded and scaled back. With ratio 1.25, x = 10.3
    // gives 12.875, which rounds to 13 and comes back as 10.4.
    qreal x0 = std::round(r.x * ratio) / ratio;
    qreal y0 = std::round(r.y * ratio) / ratio;
    // The far edge is rounded from x + width, not from a rounded width, so it lands where a
    // neighbour starting there puts its near edge. With x = 10.3, width 20 and ratio 1.25 it is
    // 37.875, rounded to 38, or 30.4, and so is the left edge of a rectangle that starts at 30.3.
    qreal x1 = std::round((r.x + r.width) * ratio) / ratio;
    qreal y1 = std::round((r.y + r.height) * ratio) / ratio;
    return {x0, y0, x1 - x0, y1 - y0};
}

void stroke(QPainter& p, const QRectF& r, const QColor& color, qreal width) {
    // A border drawn inside the rectangle, square corners.
    p.fillRect(QRectF(r.x(), r.y(), r.width(), width), color);
    // QRectF::bottom() and right() are y + height and x + width, without the minus one of the
    // integer QRect, so subtracting the width puts the strip just inside the edge.
    p.fillRect(QRectF(r.x(), r.bottom() - width, r.width(), width), color);
    p.fillRect(QRectF(r.x(), r.y(), width, r.height()), color);
    p.fillRect(QRectF(r.right() - width, r.y(), width, r.height()), color);
}

}  // namespace

// Draws back to front: pages with their tiles, selection, reference marks, cell cursor, graphic
// frame with handles, border guide and last the caret. The tile loop runs once per page, so a tile
// that reaches over two pages is drawn, counted and reported to `drawn` once for each of them.
int paint_plan(QPainter& p, QPointF origin, qreal ratio, const PaintPlan& plan, const ViewPaintStyle& style,
               const std::function<void(const TileDraw&)>& drawn) {
    p.save();
    // The plan is in window coordinates, while the painter starts at the widget's own corner.
    p.translate(-origin);
    int tiles = 0;
    for (const ViewRect& page : plan.pages) {
        QRectF page_rect = snapped(page, ratio);
        p.fillRect(page_rect, style.page);
        for (const TileDraw& tile : plan.tiles) {
            // Tiles are cut to the page, so whatever a tile image holds beyond the page's edge is
            // not drawn over the background.
            QRectF area = page_rect.intersected(snapped(tile.clip, ratio));
            QRectF target = snapped(tile.bounds, ratio);
            QRectF shown = area.intersected(target);
            // An empty target leaves `shown` empty too, so this test also keeps the divisions
            // below from dividing by zero. A tile without an image is passed over quietly, and the
            // white page stays visible in its place.
            if (shown.isEmpty() || !tile.image) continue;
            if (tile.image->isNull()) {
                logging::error(kRenderTarget, "lok: tile paint failed: {}", "the tile image is empty");
                continue;
            }
            // Only the part inside the page and the visible area: the source is cut to the same part, so
            // that no clip is needed and a tile at the view's scale is a plain copy.
            qreal sx = tile.image->width() / target.width();
            qreal sy = tile.image->height() / target.height();
            // The source is in image pixels. For a 512 pixel wide image on a target 256 wide, sx
            // is 2, so a part that starts 10 right of the target's edge is read from image column
            // 20.
            QRectF source((shown.x() - target.x()) * sx, (shown.y() - target.y()) * sy, shown.width() * sx,
                          shown.height() * sy);
            p.drawImage(shown, *tile.image, source);
            ++tiles;
            if (drawn) drawn(tile);
        }
    }
    for (const ViewRect& r : plan.selection_rects) p.fillRect(qrect(r), style.selection);
    for (const auto& [rect, color] : plan.reference_marks) {
        stroke(p, qrect(rect), QColor::fromHslF(color.h, color.s, color.l, color.a), 2);
    }
    if (plan.cell_cursor) stroke(p, qrect(*plan.cell_cursor), style.focus, 2);
    // The frame and its handles are drawn together or not at all; a graphic frame without handles
    // leaves no mark.
    if (!plan.handles.empty() && plan.graphic_frame) {
        stroke(p, qrect(*plan.graphic_frame), style.focus, 1);
        for (const ViewRect& h : plan.handles) {
            p.fillRect(qrect(h), style.handle_fill);
            stroke(p, qrect(h), style.focus, 1);
        }
    }
    if (plan.guide) p.fillRect(qrect(*plan.guide), style.focus);
    // Only the caret's position and height come from the plan; its width comes from the style.
    // That is why a change of focus is invisible to plan_damage() and needs an update of its own.
    if (plan.cursor && style.focused) {
        p.fillRect(QRectF(plan.cursor->x, plan.cursor->y, style.cursor_width, plan.cursor->height),
                   style.focus);
    }
    p.restore();
    return tiles;
}

// Tiles are matched between the plans by equal bounds, overlays by kind. An empty list means that
// nothing differs, while no list at all means that everything has to be drawn again, so callers
// must tell the two apart.
std::optional<std::vector<ViewRect>> plan_damage(const PaintPlan& before, const PaintPlan& after) {
    if (before.pages != after.pages) return std::nullopt;
    // The first tile's clip stands for the visible area. If either plan has no tiles there is
    // nothing to compare, and the tile loops below report what came or went.
    if (!before.tiles.empty() && !after.tiles.empty() &&
        before.tiles.front().clip != after.tiles.front().clip)
        return std::nullopt;
    std::vector<ViewRect> damage;
    // Cut to the tile's clip, because pixels outside it are not drawn; a part wholly outside adds
    // nothing.
    auto add = [&](const TileDraw& tile, const QRectF& within) {
        const QRectF area = within.intersected(qrect(tile.clip));
        if (!area.isEmpty())
            damage.push_back({static_cast<float>(area.x()), static_cast<float>(area.y()),
                              static_cast<float>(area.width()), static_cast<float>(area.height())});
    };
    auto shown = [&](const TileDraw& tile) { add(tile, qrect(tile.bounds)); };
    // Of a tile patched since the last frame, only the pixels painted again.
    auto patched = [&](const TileDraw& tile) {
        // Converts image pixels into window units. With bounds 256 wide and an image of 512 pixels
        // the factor is 0.5, so patched columns 100 to 140 become the strip from 50 to 70 right of
        // the tile's left edge.
        const qreal sx = tile.bounds.width / tile.image->width();
        const qreal sy = tile.bounds.height / tile.image->height();
        add(tile, QRectF(tile.bounds.x + tile.patched.x0 * sx, tile.bounds.y + tile.patched.y0 * sy,
                         (tile.patched.x1 - tile.patched.x0) * sx, (tile.patched.y1 - tile.patched.y0) * sy));
    };
    // The iterator belongs to the list passed in, so the result must be compared with the end of
    // that same list.
    auto at = [](const std::vector<TileDraw>& tiles, const ViewRect& bounds) {
        return std::find_if(tiles.begin(), tiles.end(),
                            [&](const TileDraw& t) { return t.bounds == bounds; });
    };
    for (const TileDraw& tile : after.tiles) {
        // There are four outcomes: a place without an earlier tile is damaged in full; the same
        // image is damaged only where it was patched in place; a new image made from the one shown
        // before is damaged only in its patch; any other image replaces the tile in full.
        auto was = at(before.tiles, tile.bounds);
        if (was == before.tiles.end())
            shown(tile);
        else if (was->image == tile.image) {
            // Patched in place since.
            if (tile.patched_from == tile.image.get() && !tile.patched.empty()) patched(tile);
        } else if (was->image && tile.image && tile.patched_from == was->image.get() &&
                   !tile.image->isNull() && !tile.patched.empty())
            patched(tile);
        else
            shown(tile);
    }
    // A tile that is gone leaves its old pixels on screen, so its place is painted again with what
    // lies beneath.
    for (const TileDraw& tile : before.tiles)
        if (at(after.tiles, tile.bounds) == after.tiles.end()) shown(tile);
    // Adds the old and the new state in full once they differ in any way: a selection that grows
    // from three rectangles to four adds seven. The parameter `add` hides the tile lambda of the
    // same name above.
    auto both = [&](const auto& was, const auto& is, auto add) {
        if (was == is) return;
        add(was);
        add(is);
    };
    auto rects = [&](const std::vector<ViewRect>& list) {
        damage.insert(damage.end(), list.begin(), list.end());
    };
    auto one = [&](const std::optional<ViewRect>& r) {
        if (r) damage.push_back(*r);
    };
    both(before.selection_rects, after.selection_rects, rects);
    both(before.handles, after.handles, rects);
    // The marks are compared with their colours, so a mark that only changes colour is painted
    // again too.
    both(before.reference_marks, after.reference_marks, [&](const auto& marks) {
        for (const auto& mark : marks) damage.push_back(mark.first);
    });
    both(before.graphic_frame, after.graphic_frame, one);
    both(before.cursor, after.cursor, one);
    both(before.cell_cursor, after.cell_cursor, one);
    both(before.guide, after.guide, one);
    return damage;
}

ViewElement::ViewElement(LokView* view, QWidget* parent) : QWidget(parent), view_(view) {
    setObjectName("lok-view");
    vorn_qt::actions::set_key_context(this, kKeyContext);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt does not clear the widget before a paint with this attribute, so paintEvent() has to
    // cover the whole region itself, which is why it starts by filling the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is held, and the pointer shape could
    // not follow what lies under it.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    attach_lok_view_actions(this, *view);
    hints_ = new FormulaHints(this);
    bars_ = new ViewScrollBars(view, this);
    frame_timer_ = new QTimer(this);
    // Each start of the timer leads to one frame; whatever still has to wait then starts it again.
    frame_timer_->setSingleShot(true);
    connect(frame_timer_, &QTimer::timeout, this, [this] { frame(); });
    // The hint popup is a child widget: placed on each change, never from within a paint.
    connect(view, &LokView::repaint_requested, this, [this] {
        show_hints();
        schedule_frame();
    });
    connect(view, &LokView::view_changed, this, [this] {
        follow_pointer_shape();
        show_hints();
        schedule_frame();
    });
    connect(view, &LokView::focus_requested, this, [this] { setFocus(Qt::MouseFocusReason); });
    // A full update rather than a scheduled frame: the plan holds none of the palette's colours,
    // so comparing plans would not see a change of theme.
    connect(&vorn_widgets::theme::Theme::global(), &vorn_widgets::theme::Theme::changed, this,
            [this] { update(); });
}

// Measures from the first call that finds a change on its way. With a kTileFrame of 16 ms, a call
// 10 ms later returns 6 ms, and one after 16 ms or more returns zero. The start time is kept after
// that, so later frames of the same stretch do not wait again; it is cleared once no change is on
// its way.
std::chrono::steady_clock::duration ViewElement::stale_wait(std::chrono::steady_clock::time_point now) {
    const auto waited_for = view_->change_on_its_way();
    if (!waited_for) {
        stale_since_.reset();
        return {};
    }
    if (!stale_since_) {
        stale_since_ = now;
        logging::trace(kRenderTarget, "lok: a frame waits for tile ({}, {})", waited_for->column,
                       waited_for->row);
    }
    const std::chrono::steady_clock::duration left = *stale_since_ + kTileFrame - now;
    return std::max(left, std::chrono::steady_clock::duration::zero());
}

// Picks between a frame in this turn of the event loop and a delayed one. If tiles were drawn 5 ms
// ago and others are in flight, the timer is set for the remaining 11 ms.
void ViewElement::schedule_frame() {
    const auto since = std::chrono::steady_clock::now() - tiles_drawn_at_;
    if (!view_ || view_->cache.in_flight.empty() || since >= kTileFrame) {
        // The posted frame takes the place of the delayed one. If it still has to wait or hold, it
        // starts the timer again itself.
        frame_timer_->stop();
        // Once for all the changes of this turn of the event loop.
        if (frame_posted_) return;
        frame_posted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the frame runs, so that a request made during the frame posts
                // another one instead of being swallowed.
                frame_posted_ = false;
                frame();
            },
            Qt::QueuedConnection);
        return;
    }
    // Rounded up, since a shorter wait would let the timer fire before the interval is over.
    frame_within(std::chrono::ceil<std::chrono::milliseconds>(kTileFrame - since));
}

// Can only bring the next frame forward. With 5 ms left on the timer, a wait of 11 ms changes
// nothing, while a wait of 3 ms restarts it.
void ViewElement::frame_within(std::chrono::milliseconds wait) {
    if (!frame_timer_->isActive() || frame_timer_->remainingTimeAsDuration() > wait)
        frame_timer_->start(wait);
}

QPointF ViewElement::origin() const { return QPointF(mapTo(window(), QPoint(0, 0))); }

ViewPoint ViewElement::window_point(QPointF local) const {
    QPointF at = local + origin();
    return {static_cast<float>(at.x()), static_cast<float>(at.y())};
}

// Brings the view's scale, colour scheme and handle size up to date. It has to run before
// prepaint(), which lays out from the view's geometry and cache.
void ViewElement::render_frame() {
    LokView& view = *view_;
    float scale = static_cast<float>(devicePixelRatioF());
    if (scale != view.geometry.scale_factor) {
        view.geometry.scale_factor = scale;
        view.drop_all_tiles();
    }
    // The mark is kept in the view and not in the widget, so another widget on the same view does
    // not send the scheme again.
    if (!view.theme_sent) {
        view.theme_sent = kColorScheme;
        logging::info(kRenderTarget, "lok: paints with {}", kColorScheme);
        view.push_input(input::Theme{kColorScheme});
    }
    // With a rem of 16 pixels a handle is 6 wide.
    view.geometry.handle_size = static_cast<float>(0.375 * vorn_widgets::shell::status::rem_size(this));
}

ViewRect ViewElement::bounds() const {
    QPointF at = origin();
    return {static_cast<float>(at.x()), static_cast<float>(at.y()), static_cast<float>(width()),
            static_cast<float>(height())};
}

// Used by both frame() and paintEvent(). While a frame is held it returns a copy of the stored
// plan, so comparing that with the stored plan finds no change.
PaintPlan ViewElement::lay_out(ViewRect bounds, std::chrono::steady_clock::time_point now) {
    LokView& view = *view_;
    render_frame();
    view.release_retired([](const QImage&) { return std::optional<std::string>(); });
    PaintPlan next = prepaint(view, bounds);
    return hold_for(next, bounds, now) ? plan_ : next;
}

QRegion ViewElement::damage_for(const PaintPlan& next) const {
    // The stored plan can be compared only if the widget has kept its place and size in the
    // window; otherwise the whole widget is damaged.
    auto rects = plan_bounds_ == bounds() ? plan_damage(plan_, next) : std::nullopt;
    if (!rects) return QRegion(rect());
    QRegion region = undrawn_;
    const QPointF at = origin();
    // A pixel more on each side: rectangles are snapped to the device grid and the caret is wider than its
    // rectangle.
    for (const ViewRect& r : *rects)
        region += qrect(r).translated(-at).toAlignedRect().adjusted(-2, -2, 2, 2);
    return region & rect();
}

void ViewElement::frame() {
    // Without a view the paint just fills the widget with the palette's sunken colour.
    if (!view_) return update();
    const auto now = std::chrono::steady_clock::now();
    // Asked for before the state that made the tiles stale came, or while they are on their way.
    if (const auto wait = stale_wait(now); wait > std::chrono::steady_clock::duration::zero())
        return frame_within(std::chrono::ceil<std::chrono::milliseconds>(wait));
    // This layout serves to find the region and is not stored. paintEvent() makes and stores its
    // own, so the stored plan keeps matching what is on screen even when nothing is painted here.
    const QRegion changed = damage_for(lay_out(bounds(), now));
    // Drawn now rather than after the events that wait: the frame was asked for once for all of them.
    if (!changed.isEmpty()) repaint(changed);
}

void ViewElement::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const auto& palette = vorn_widgets::theme::Theme::global().palette;
    if (!view_) {
        p.fillRect(rect(), palette.sunken.qcolor());
        return;
    }
    LokView& view = *view_;
    const ViewRect frame_bounds = bounds();
    const auto now = std::chrono::steady_clock::now();
    PaintPlan next = lay_out(frame_bounds, now);
    // What changed since the last frame and lies outside this paint's region is drawn by the next one.
    undrawn_ = damage_for(next) - event->region();
    // Has to follow damage_for(), which compares the new plan with the stored one; the other way
    // round it would find no difference.
    plan_ = std::move(next);
    // The patched images now shown are what the next frame's changes are counted from.
    for (auto& [key, entry] : view.cache.tiles) {
        // An entry whose image is not in the painted plan keeps its patch record, so that the
        // frame that first shows the image can still limit its damage to the patch.
        if (!entry.patched_from) continue;
        if (std::any_of(plan_.tiles.begin(), plan_.tiles.end(),
                        [&](const TileDraw& t) { return t.image == entry.image; })) {
            entry.patched_from.reset();
            entry.patched = {};
        }
    }
    // damage_for() and hold_for() both read the former bounds, so these are replaced only after
    // the layout and the comparison.
    plan_bounds_ = frame_bounds;
    // Asks Qt for a later paint of the rest; until then damage_for() goes on adding it to each
    // region.
    if (!undrawn_.isEmpty()) update(undrawn_);
    const QPointF at = origin();

    ViewPaintStyle style;
    style.page = Qt::white;
    style.selection = palette.selection.qcolor();
    style.focus = palette.focus.qcolor();
    style.handle_fill = palette.bg.qcolor();
    style.background = palette.sunken.qcolor();
    style.cursor_width = static_cast<float>(0.09375 * vorn_widgets::shell::status::rem_size(this));
    style.focused = hasFocus();

    p.fillRect(rect(), style.background);
    int drawn = paint_plan(p, at, devicePixelRatioF(), plan_, style, [&](const TileDraw& tile) {
        if (view.clock.armed()) view.clock.tile_painted(tile.image, now);
    });
    // A bar runs on a strip of the view's background, so its thumb shows over a page in either theme.
    for (auto axis :
         {vorn_widgets::layout::scroll::Axis::Vertical, vorn_widgets::layout::scroll::Axis::Horizontal})
        if (bars_->bar(axis)->shown()) p.fillRect(bars_->bar(axis)->geometry(), style.background);
    // Left alone by a frame without tiles, such as a lone caret move over an empty plan, so
    // schedule_frame() counts its interval from the last tiles drawn.
    if (drawn > 0) tiles_drawn_at_ = now;
    logging::trace(kRenderTarget, "lok: frame of {} tiles, {} of {} visible missing", drawn,
                   view.cache.visible.size() - plan_.tiles.size(), view.cache.visible.size());
    // Kept in the view, so this runs once per view, however many frames or widgets follow.
    if (drawn > 0 && !view.first_tile_drawn) {
        view.first_tile_drawn = true;
        off::first_frame_done(&view);
        logging::info(kRenderTarget, "lok: first tile drawn");
    }
}

// Decides whether the stored plan stands in for `next`. This needs visible tiles that are missing
// or unseen, each of them in flight, an unchanged place and size, and a stored plan that has tiles
// to show.
bool ViewElement::hold_for(const PaintPlan& next, ViewRect bounds,
                           std::chrono::steady_clock::time_point now) {
    const LokView& view = *view_;
    // A frame that misses tiles would show the page white where its text is still being painted, be it a
    // strip after a scroll by a few lines or most of it after a jump; the tiles of one paint come together,
    // in a few milliseconds when the engine is free.
    // Pixels that went stale out of sight (the rest of a tile partly in view when the whole view was
    // invalidated) would show older text beside newer: they count as missing.
    bool unseen = false;
    for (const TileKey& key : view.cache.visible) unseen = unseen || view.unseen_in_view(key);
    const bool enough = next.tiles.size() == view.cache.visible.size() && !unseen;
    const bool same_place = plan_bounds_.x == bounds.x && plan_bounds_.y == bounds.y &&
                            plan_bounds_.width == bounds.width && plan_bounds_.height == bounds.height;
    // A single missing tile that is not in flight rules out a hold, because its arrival cannot be
    // counted on.
    bool coming = true;
    for (const TileKey& key : view.cache.visible)
        if ((!view.cache.tiles.count(key) || view.unseen_in_view(key)) && !view.cache.in_flight.count(key))
            coming = false;
    if (enough || !coming || !same_place || plan_.tiles.empty()) {
        held_since_.reset();
        return false;
    }
    // Set when a hold begins and left alone by the calls during it, so the time held is measured
    // from the start and not from the latest request. For a hold begun 40 ms ago, the timer is set
    // to at most 110 ms.
    if (!held_since_) held_since_ = now;
    const auto held = now - *held_since_;
    if (held >= kHoldFrame) {
        held_since_.reset();
        return false;
    }
    // The tiles' arrival asks for the next frame; this one makes sure the hold ends even if they do not.
    frame_within(std::chrono::ceil<std::chrono::milliseconds>(kHoldFrame - held));
    return true;
}

void ViewElement::show_hints() {
    if (!view_) return;
    LokView& view = *view_;
    if (!view.shown.cell_cursor) {
        hints_->hide();
        return;
    }
    ViewRect cell = view.window_rect_of(*view.shown.cell_cursor);
    // The cell's bottom left corner, moved from window to widget coordinates because the popup is
    // a child of this widget.
    QPointF corner = QPointF(cell.x, cell.y + cell.height) - origin();
    hints_->show_for(view, corner.toPoint());
}

void ViewElement::follow_pointer_shape() {
    if (!view_) return;
    LokView& view = *view_;
    Qt::CursorShape shape = view.pointer_shape;
    // A drag in progress comes first, so its shape stays while the pointer strays off the border;
    // next comes a border under the pointer, and last the shape the view asks for.
    if (view.border_drag) {
        shape = is_column_border(view.border_drag->kind) ? Qt::SplitHCursor : Qt::SplitVCursor;
    } else if (view.border_pointer) {
        shape = *view.border_pointer;
    }
    if (cursor().shape() != shape) setCursor(shape);
}

// Key bindings get the first try, and only a key they leave is considered as text. A key that is
// neither goes to QWidget, which lets the parent have it.
void ViewElement::keyPressEvent(QKeyEvent* event) {
    if (!view_) return QWidget::keyPressEvent(event);
    auto keystroke = vorn_qt::actions::keystroke_of(*event);
    if (keystroke && on_key_down(*view_, *keystroke)) {
        event->accept();
        return;
    }
    // The text path: printable keys as typed text, without a composition.
    const QString text = event->text();
    // A shortcut without a binding must not end up as a letter in the document, so text is refused
    // while Control or Meta is held.
    bool typed = !text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    // Escape and Backspace arrive with a control character as their text; one such character
    // rejects the whole text.
    for (QChar c : text) typed = typed && c.category() != QChar::Other_Control;
    if (!typed) return QWidget::keyPressEvent(event);
    view_->type_text(text.toStdString());
    event->accept();
}

void ViewElement::inputMethodEvent(QInputMethodEvent* event) {
    if (!view_) return;
    apply_input_method(*view_, *event);
    event->accept();
}

QVariant ViewElement::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (!view_) return QWidget::inputMethodQuery(query);
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle: {
            auto anchor = view_->menu_anchor();
            if (!anchor) return QRect();
            return QRectF(qrect(*anchor).translated(-origin())).toAlignedRect();
        }
        // The composition's selected range: the cursor at its end, the anchor at its start.
        case Qt::ImCursorPosition:
            return view_->marked_text ? static_cast<int>(view_->marked_text->selected.end) : 0;
        case Qt::ImAnchorPosition:
            return view_->marked_text ? static_cast<int>(view_->marked_text->selected.start) : 0;
        default:
            return QWidget::inputMethodQuery(query);
    }
}

void ViewElement::focusOutEvent(QFocusEvent* event) {
    // Ends a composition before the focus has gone, while the view still has it marked.
    if (view_) unmark_text(*view_);
    QWidget::focusOutEvent(event);
    update();
}

// A press continues the series if it has the same button, comes within the interval and lies near
// the previous press on both axes. The series runs 1, 2, 3, and a fourth quick press starts again
// at 1.
int ViewElement::click_count(Qt::MouseButton button, QPointF at) {
    const auto now = vorn_qt::clock().now();
    const auto interval = std::chrono::milliseconds(QApplication::doubleClickInterval());
    const qreal near = QApplication::startDragDistance();
    bool follows = clicks_ > 0 && clicks_ < 3 && button == last_button_ && now - last_press_ <= interval &&
                   std::abs(at.x() - last_press_at_.x()) <= near &&
                   std::abs(at.y() - last_press_at_.y()) <= near;
    clicks_ = follows ? clicks_ + 1 : 1;
    last_press_ = now;
    last_press_at_ = at;
    last_button_ = button;
    return clicks_;
}

void ViewElement::press(QMouseEvent* event) {
    if (!view_) return;
    Qt::MouseButton button = event->button();
    // Other buttons are left out before the count, so they do not break a series of clicks.
    if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton) return;
    setFocus(Qt::MouseFocusReason);
    int clicks = click_count(button, event->position());
    on_mouse_down(*view_, window_point(event->position()), button, clicks, event->modifiers());
    follow_pointer_shape();
    event->accept();
}

void ViewElement::mousePressEvent(QMouseEvent* event) { press(event); }

// Qt reports the second press of a double click here; it is counted like any other press.
void ViewElement::mouseDoubleClickEvent(QMouseEvent* event) { press(event); }

void ViewElement::mouseMoveEvent(QMouseEvent* event) {
    if (!view_) return;
    ViewPoint at = window_point(event->position());
    if (rect().contains(event->position().toPoint())) {
        // Qt keeps sending moves to the widget that took the press, even beyond its edges; out
        // there only a held border is followed.
        on_mouse_move(*view_, at, event->buttons(), event->modifiers());
    } else if (view_->border_drag && track_table_border(*view_, at)) {
        // A held border follows the pointer anywhere in the window.
        update();
    }
    follow_pointer_shape();
}

void ViewElement::mouseReleaseEvent(QMouseEvent* event) {
    if (!view_) return;
    ViewPoint at = window_point(event->position());
    // The count of the press that began this click, or 1 if no press was counted.
    int clicks = std::max(1, clicks_);
    if (rect().contains(event->position().toPoint())) {
        on_mouse_up(*view_, at, event->button(), clicks, event->modifiers());
    } else {
        on_mouse_up_out(*view_, at, event->button(), clicks, event->modifiers());
    }
    follow_pointer_shape();
}

void ViewElement::wheelEvent(QWheelEvent* event) {
    if (!view_) return;
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Control wins over Shift: with both held, the wheel is not turned sideways.
    const bool shift = !control && (event->modifiers() & Qt::ShiftModifier);
    on_scroll_wheel(*view_, window_point(event->position()),
                    sideways_wheel(QPointF(event->pixelDelta()), shift),
                    sideways_wheel(QPointF(event->angleDelta()) / 120.0, shift), control);
    event->accept();
}

void ViewElement::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    bars_->place();
}

bool ViewElement::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture && view_) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            on_pinch(*view_, window_point(gesture->position()), static_cast<float>(gesture->value()));
            return true;
        }
    }
    return QWidget::event(event);
}

// As no focus change is reported, QWidget hands Tab on to keyPressEvent() like any other key.
bool ViewElement::focusNextPrevChild(bool) { return false; }

}  // namespace vorn_lok::view
