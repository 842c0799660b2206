/*
 * Carries the engine's pushed states into the view. A poll takes the newest state from the feed,
 * applies it and polls again until none is left; the feed's wake-up then queues the next poll on
 * the application's thread. Page sizes are slow to read, so they are fetched on a pool of their
 * own and applied later. The first error from the feed ends the watch for good.
 */
#include "vorn-lok/view/watch.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <array>
#include <utility>

#include "vorn-lok/view/lane.hpp"
#include "vorn-lok/view/lok_view.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/tasks.hpp"

namespace vorn_lok::view {

namespace logging = vorn_platform::logging;

namespace {

constexpr std::string_view kWatchTarget = "vorn_lok::view::watch";

// The geometry reads of every view, one at a time: each blocks on the worker lock.
QThreadPool& geometry_pool() {
    // Created on first use and handed to the application object, so an application must exist by
    // then. Being shared by all views, it lets at most one geometry read wait for the lock.
    static auto* pool = new vorn_qt::SerialPool("lok-geometry", QCoreApplication::instance());
    return *pool;
}

struct PointerName {
    std::string_view name;
    Qt::CursorShape shape;
};

// Names without a Qt shape of their own are listed with the nearest one, such as "wait" with the
// arrow, so that they do not raise the warning for unknown names.
constexpr std::array kPointers{
    PointerName{"default", Qt::ArrowCursor},
    PointerName{"wait", Qt::ArrowCursor},
    PointerName{"help", Qt::ArrowCursor},
    PointerName{"text", Qt::IBeamCursor},
    PointerName{"crosshair", Qt::CrossCursor},
    PointerName{"fill", Qt::CrossCursor},
    PointerName{"move", Qt::ClosedHandCursor},
    PointerName{"grab", Qt::OpenHandCursor},
    PointerName{"pointer", Qt::PointingHandCursor},
    PointerName{"e-resize", Qt::SizeHorCursor},
    PointerName{"w-resize", Qt::SizeHorCursor},
    PointerName{"n-resize", Qt::SizeVerCursor},
    PointerName{"s-resize", Qt::SizeVerCursor},
    PointerName{"nw-resize", Qt::SizeFDiagCursor},
    PointerName{"se-resize", Qt::SizeFDiagCursor},
    PointerName{"ne-resize", Qt::SizeBDiagCursor},
    PointerName{"sw-resize", Qt::SizeBDiagCursor},
    PointerName{"col-resize", Qt::SplitHCursor},
    PointerName{"row-resize", Qt::SplitVCursor},
    PointerName{"vertical-text", Qt::IBeamCursor},
    PointerName{"not-allowed", Qt::ForbiddenCursor},
    PointerName{"alias", Qt::DragLinkCursor},
    PointerName{"copy", Qt::DragCopyCursor},
};

}  // namespace

// An unknown name costs a log line and gives the arrow, so a new name from the engine cannot stop
// a state from being applied.
Qt::CursorShape pointer_shape_of(std::string_view name) {
    for (const auto& p : kPointers)
        if (p.name == name) return p.shape;
    logging::warn(kWatchTarget, "lok: unknown pointer {}", name);
    return Qt::ArrowCursor;
}

// The view is the Qt parent and so destroys the watch with itself. doc_ is read from the member
// engine_, as the parameter has been moved from by then; engine_ must therefore be declared before
// doc_.
EventWatch::EventWatch(std::shared_ptr<client::Feed> feed, std::shared_ptr<ViewEngine> engine, LokView* view)
    : QObject(view),
      feed_(std::move(feed)),
      engine_(std::move(engine)),
      view_(view),
      doc_(engine_->handle().doc) {}

void EventWatch::start() {
    // After the creator has connected to the view, so that an engine already gone is still reported.
    QTimer::singleShot(0, this, [this] { poll(); });
}

// The wake-up does no work where the feed calls it: it queues a call on the application object,
// and the weak pointer is looked at only there. A wake-up that comes after the watch has gone does
// nothing.
void EventWatch::poll() {
    if (ended_) return;
    vorn::Result<std::optional<client::DocState>> taken =
        feed_ ? feed_->watch(doc_, last_events_,
                             [weak = QPointer<EventWatch>(this)] {
                                 QMetaObject::invokeMethod(
                                     QCoreApplication::instance(),
                                     [weak] {
                                         if (weak) weak->poll();
                                     },
                                     Qt::QueuedConnection);
                             })
              : vorn::fail(vorn::Error(vorn::ErrorKind::NotFound, "no lok worker runs"));
    if (!taken) {
        // Set before the view is told, so a poll that follows from the report returns at once and
        // the stop is reported once.
        ended_ = true;
        logging::error(kWatchTarget, "lok: event watch ends: {}", taken.error().message);
        if (view_)
            view_->engine_stopped(taken.error());
        else
            logging::info(kWatchTarget, "lok: the view went first");
        return;
    }
    if (!*taken) return;  // the feed wakes us
    client::DocState state = std::move(**taken);
    logging::trace(kWatchTarget, "lok: state at event {} taken", state.invalidations);
    last_events_ = state.events;
    // The first state counts as a change, since there is nothing to compare with. Later, a count
    // of 4 after 4 reads nothing, and 5 after 4 starts a read.
    const bool size_moved = !size_changes_ || *size_changes_ != state.size_changes;
    size_changes_ = state.size_changes;
    // The state goes on screen at once; its new size and pages follow when they are read. Reading them
    // first would keep the tiles of a key just typed waiting for the engine to lay out every page.
    apply(std::move(state), GeometryNotRead{});
    // Applying emits signals and polls again, so the view is tested anew here.
    if (view_ && size_moved) read_geometry();
}

// One read at a time. Calls during a read leave a single flag: three of them lead to one more
// read, which then sees the newest layout.
void EventWatch::read_geometry() {
    if (reading_) {
        read_again_ = true;
        return;
    }
    reading_ = true;
    vorn_qt::spawn(geometry_pool(),
                   [engine = engine_] {
                       // After the tiles the lanes were asked for: each read waits for the worker lock.
                       LaneActivity::global().wait_idle(std::chrono::seconds(1));
                       return engine->read_geometry();
                   })
        .then(
            this,
            [](EventWatch* watch, vorn::Result<client::DocGeometry> read) {
                watch->reading_ = false;
                // After the engine stopped the view takes nothing more from it.
                if (watch->ended_ || !watch->view_) return;
                watch->view_->apply_late_geometry(read ? GeometryRead(std::move(*read))
                                                       : GeometryRead(std::move(read.error())));
                // The flag is cleared before the new read starts, so a change during that read can
                // set it again.
                if (std::exchange(watch->read_again_, false)) watch->read_geometry();
            },
            [] {});
}

void EventWatch::apply(client::DocState state, GeometryRead geometry) {
    if (!view_) {
        ended_ = true;
        return;
    }
    view_->apply_pushed_state(state, geometry);
    // This goes back into poll and so takes states until the feed has none; only the last, empty
    // answer leaves a wake-up to wait for.
    poll();  // a state that came meanwhile
}

void LokView::apply_late_geometry(const GeometryRead& geometry_read) {
    apply_geometry(geometry_read);
    // A cursor or graphic that moved onto a new page is shown once the page is part of the extent.
    if (auto rect = std::exchange(reveal_after_geometry_, std::nullopt)) scroll_into_view(*rect);
    Q_EMIT view_changed();
    Q_EMIT repaint_requested();
}

// There are three cases: an error keeps the old size and pages, a read replaces them, and geometry
// not read yet changes nothing.
void LokView::apply_geometry(const GeometryRead& geometry_read) {
    if (const auto* error = std::get_if<vorn::Error>(&geometry_read)) {
        logging::warn(kWatchTarget, "lok: document size lost: {}", error->message);
    } else if (const auto* read = std::get_if<client::DocGeometry>(&geometry_read)) {
        doc_size = {static_cast<std::int32_t>(read->size.width),
                    static_cast<std::int32_t>(read->size.height)};
        if (read->pages.size() != pages.size())
            logging::info("vorn_lok::view", "lok: {} pages", read->pages.size());
        pages = read->pages;
        // After the new size is in place, as a document that became shorter can leave the scroll
        // position beyond its end.
        clamp_scroll();
    }
}

// The order matters: the new state is compared with the old members to decide on scrolling, then
// they are overwritten, and the signal comes last, when listeners find everything in place.
void LokView::apply_pushed_state(const client::DocState& state, const GeometryRead& geometry_read) {
    revision = std::max(revision, state.revision);
    apply_geometry(geometry_read);
    // No scrolling before the view has a height, nor while the left button is held, as the
    // document would move under a drag.
    const bool may_scroll = viewport.height > 0 && !left_button_held;
    const bool geometry_follows = std::holds_alternative<GeometryNotRead>(geometry_read);
    auto reveal = [&](const client::TwipRect& rect) {
        scroll_into_view(rect);
        // The extent may still lack the page this lies on, which would cut the scroll short; the
        // rectangle is kept and shown again when the geometry comes.
        if (geometry_follows) reveal_after_geometry_ = rect;
    };
    if (state.cursor != cursor) {
        cursor_changes += 1;
        if (state.cursor && may_scroll) reveal(*state.cursor);
    }
    if (state.cell_cursor && (!shown.cell_cursor || *shown.cell_cursor != *state.cell_cursor) && may_scroll)
        reveal(*state.cell_cursor);
    // Only a graphic that becomes selected is brought into view. One that moves while selected is
    // not, so it can be dragged without the view jumping.
    if (state.graphic_selection && !graphic_selection && viewport.height > 0)
        reveal(*state.graphic_selection);
    cursor = state.cursor;
    cursor_visible = state.cursor_visible;
    if (!state.mouse_pointer.empty()) pointer_shape = pointer_shape_of(state.mouse_pointer);
    selection_rects = state.selection;
    // Compared while shown still holds the previous state: a new list starts at its first entry,
    // and the same list keeps the user's choice.
    if (shown.functions != state.functions) completion_index = 0;
    graphic_selection = state.graphic_selection;
    // An equal revision is taken, an older one is not: with a table of revision 7, a state of
    // revision 6 leaves it alone, even if that state has no table.
    if (state.revision >= table_revision) {
        if (state.table) {
            // The layout keeps a handle stamped with the revision it was read at, and the number
            // of edits applied by then, so its age can be told later.
            client::DocHandle bound = handle();
            bound.revision_stamp = state.revision;
            table = TableLayout{*state.table, bound, edits_applied};
        } else {
            table.reset();
        }
        table_revision = state.revision;
    } else {
        logging::debug(kWatchTarget, "lok: table read at {} is older than {}", state.revision,
                       table_revision);
    }
    shown = state;
    // A state without a menu leaves one that is still pending in place.
    if (state.context_menu) pending_menu = state.context_menu;
    for (const auto& notice : state.notices) Q_EMIT view_notice(notice);
    for (const auto& change : state.state_changes) command_states[change.command] = change.state;
    for (const auto& dialog : state.closed_dialogs)
        Q_EMIT view_notice(fmt::format("the kernel opened a dialog Vorn closed: {}", dialog));
    // The list of rectangles is built only when it will be logged, as this runs for each pushed
    // state.
    if (logging::enabled(logging::Level::Trace, kWatchTarget)) {
        std::string rects;
        for (const auto& r : state.invalid_rects)
            rects += fmt::format(" ({}, {}, {}, {})", r.x, r.y, r.width, r.height);
        logging::trace(kWatchTarget, "lok: state at event {} applied: {} rectangles{}{}", state.invalidations,
                       state.invalid_rects.size(), rects, state.invalidate_all ? ", everything" : "");
    }
    // The stale tiles are asked for before the panes that follow the view read it, which takes them up to a
    // millisecond: a typed letter's strip is then on its way while they do.
    invalidate_tiles(state.revision, state.invalidations, state.invalidate_all, state.invalid_rects);
    Q_EMIT view_changed();
}

}  // namespace vorn_lok::view
