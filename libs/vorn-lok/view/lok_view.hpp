#pragma once
// The document view of one tab: the record that connects one engine document to the screen. It lives on
// the UI thread; three tasks work for it: the lane (a thread of its own that runs inputs and paints tiles,
// lane.hpp), the results pump (one queued call on the UI thread per burst of lane results) and the event
// watch (pushed state, watch.hpp).
//
//   auto info = lock->with([&](auto& client) { return read_document_info(*client, handle); });
//   auto* view = new LokView(handle, *info, lock, clipboard, parent);   // without holding the lock
//   view->type_text("a");                         // queued; the lane runs it
//   connect(view, &LokView::view_changed, ...);  // counters, revision and pushed state moved
//
// For the drawing and input code built on this record (geometry, prepaint, the view widget, keys, the
// input method, formula hints):
// - the geometry and zoom state is `geometry` (the core library's `ViewGeometry`: zoom, scale, scroll,
//   centring margin, origin, handle size) with `viewport`; the geometry operations declared below under
//   "Geometry and zoom" are defined by the geometry code (zoom.cpp, scroll.cpp), the rest here;
// - `repaint_requested` asks the widget for an update; prepaint calls `request_tile`, `evict_tile`,
//   `release_retired` and reads `tiles`; a zoom or scale change calls `drop_all_tiles`;
// - the paint step calls `clock.tile_painted(image, now)` after drawing a tile image;
// - the widget's mouse and wheel handlers call the functions of pointer.hpp with the event's data.
#include <QImage>
#include <QObject>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/view/border_drag.hpp"
#include "vorn-lok/view/clock.hpp"
#include "vorn-lok/view/engine.hpp"
#include "vorn-lok/view/geometry.hpp"
#include "vorn-lok/view/handles.hpp"
#include "vorn-lok/view/input.hpp"
#include "vorn-lok/view/lane.hpp"
#include "vorn-lok/view/tiles.hpp"
#include "vorn-lok/view/watch.hpp"

namespace vorn_lok::view {

class EventWatch;

// A loaded document's size and page rectangles, read by the office flows right after the load.
struct DocumentInfo {
    std::uint64_t width = 0;  // twips
    std::uint64_t height = 0;
    std::vector<client::TwipRect> pages;
};

// Under the caller's worker lock: the document size, then the page rectangles; the first failure.
vorn::Result<DocumentInfo> read_document_info(client::EngineClient& client, const client::DocHandle& handle);

struct DocSize32 {
    std::int32_t width = 0;  // twips
    std::int32_t height = 0;
    bool operator==(const DocSize32&) const = default;
};

// The table layout the engine pushed, with the handle bound to the revision it was read at and the view's
// count of applied edits then.
struct TableLayout {
    client::TableSelection table;
    client::DocHandle bound;
    std::uint64_t edits = 0;
};

class LokView : public QObject {
    Q_OBJECT

  public:
    // The caller must not hold the worker lock: the view takes it once for the feed.
    LokView(client::DocHandle handle, DocumentInfo info, std::shared_ptr<client::WorkerLock> lock,
            std::shared_ptr<client::Clipboard> clipboard, QObject* parent = nullptr);
    // Over any engine (the unit tests script one).
    LokView(std::shared_ptr<ViewEngine> engine, DocumentInfo info, QObject* parent = nullptr);
    ~LokView() override;

    // Input queue.
    void push_input(ViewInput input);
    void copy(bool cut) { push_input(input::Copy{cut}); }
    void paste() { push_input(input::Paste{}); }
    // A command of the table, refused when its arguments name something by number.
    vorn::Status run_command(std::string_view id, std::span<const std::string> args);
    // Commands bound to the revision of `bound`, all checked before one input is queued.
    vorn::Status select_review_range(const client::DocHandle& bound, std::vector<client::CommandCall> calls);
    void insert_text(std::optional<Utf16Range> range, std::string_view text);
    void type_text(std::string_view text) { insert_text(std::nullopt, text); }
    void replace_and_mark_text(std::optional<Utf16Range> range, std::string_view text,
                               std::optional<Utf16Range> selected);
    std::optional<std::pair<std::string, Utf16Range>> text_for_range(Utf16Range range) const {
        return view::text_for_range(marked_text, range);
    }
    const std::string* command_state(std::string_view command) const;

    // The inputs that moved the document since the last copy of it that a recovery point holds, oldest
    // first, so that they can be sent again to a document opened from that copy.
    std::deque<SentInput> sent;
    // A point holds the document as it was after input `number`.
    void forget_sent_through(std::uint64_t number);
    // The number of the last input the engine ran; read it under the worker lock.
    std::shared_ptr<const InputsRan> inputs_ran() const { return ran_; }

    // Tile cache (tiles.cpp).
    // A tile asked for `ahead` goes before the tiles already waiting (LaneInbox::send_ahead).
    void request_tile(TileKey key, bool ahead = false);
    // Several at once, which the lane may paint together.
    void request_tiles(std::span<const TileKey> keys);
    // Whether a visible tile shows pixels that went stale out of sight and were not painted since: a frame
    // waits for them (render.cpp).
    bool unseen_in_view(TileKey key) const;
    // A visible tile on its way that holds pixels an invalidation of rectangles changed: a frame drawn now
    // would show that text stale beside the newer text of the tiles that came (render.cpp).
    std::optional<TileKey> change_on_its_way() const;
    // Prepaint's eviction of a far tile.
    void evict_tile(TileKey key);
    // A zoom or scale change: every tile retired, failures forgotten; tiles in flight stay in flight.
    void drop_all_tiles();
    // Invalidation by a pushed state at this revision and event counter (its `invalidations`).
    void invalidate_tiles(std::uint64_t state_revision, std::uint64_t counter, bool everything,
                          std::span<const client::TwipRect> rects);
    // After an engine restart: every cached and retired image, the cache left empty.
    std::vector<QImage> reset_after_restart();
    // Releases the retired images nothing else holds (before each frame's prepaint); one the last frame's
    // plan or the edit clock still holds stays for a later frame.
    void release_retired(const vorn_widgets::primitives::retired::Release& drop);

    // Results of the lane and of the event watch, on the UI thread.
    void apply_lane_results(std::vector<LaneResult> batch);
    void apply_pushed_state(const client::DocState& state, const GeometryRead& geometry);
    // The size and pages read after the state that moved them was applied; what that state scrolled into
    // view is scrolled to again within the new extent.
    void apply_late_geometry(const GeometryRead& geometry);
    // The engine stopped: one notice.
    void engine_stopped(const vorn::Error& error);

    // Geometry and zoom (defined by the geometry code).
    std::pair<std::int32_t, std::int32_t> scroll_extent() const;
    ViewPoint window_point_of(std::int32_t x, std::int32_t y) const;
    ViewRect window_rect_of(const client::TwipRect& rect) const;
    std::pair<std::int32_t, std::int32_t> view_point_at(ViewPoint point) const;
    std::optional<ViewRect> menu_anchor() const;
    // None anchors at the centre of the view.
    void set_zoom(std::optional<ViewPoint> anchor, float zoom);
    // A zoom command (a step, actual size) keeps the text cursor where it is on screen while the cursor
    // is in sight; otherwise it zooms about the view's centre.
    void zoom_to(float zoom) { set_zoom(steady_point(), zoom); }
    void zoom_step(bool up);
    // The text cursor's top-left window point while the whole cursor is inside the viewport.
    std::optional<ViewPoint> steady_point() const;
    void scroll_into_view(const client::TwipRect& rect);
    void reveal(const client::TwipRect& rect);
    // The scroll kept inside the extent for the current viewport and zoom.
    void clamp_scroll();

    ViewEngine& engine() { return *engine_; }
    const client::DocHandle& handle() const { return engine_->handle(); }

    // Counters (the office flows read the first four).
    std::uint64_t inputs_queued = 0;
    std::uint64_t inputs_applied = 0;
    std::uint64_t last_editing_input = 0;
    std::uint64_t edits_applied = 0;
    std::uint64_t revision = 0;
    std::uint64_t part = 0;

    TileCache cache;
    EditClock clock;

    // Pushed document state.
    std::unordered_map<std::string, std::string> command_states;
    std::vector<client::TwipRect> pages;
    DocSize32 doc_size;
    std::optional<client::TwipRect> cursor;
    bool cursor_visible = false;
    std::uint64_t cursor_changes = 0;
    std::vector<client::TwipRect> selection_rects;
    std::optional<client::TwipRect> graphic_selection;
    Qt::CursorShape pointer_shape = Qt::ArrowCursor;
    std::optional<TableLayout> table;
    std::uint64_t table_revision = 0;
    // The last applied state, for the display fields the drawing and formula code reads (cell cursor,
    // completion list, reference marks, cell formula and address …).
    client::DocState shown;

    // Drawing and geometry.
    ViewGeometry geometry;
    ViewRect viewport;  // the view's rectangle in the window, written at each prepaint
    std::optional<input::ViewArea> view_area;
    std::optional<std::string_view> theme_sent;
    bool first_tile_drawn = false;

    // Interaction.
    bool left_button_held = false;
    std::optional<ViewPoint> context_menu_point;
    // The engine's latest context menu (JSON) until the window takes it.
    std::optional<std::string> pending_menu;
    std::optional<HandleDrag> handle_drag;
    std::optional<BorderDrag> border_drag;
    std::optional<Qt::CursorShape> border_pointer;
    std::size_t completion_index = 0;

    // Text entry.
    std::optional<MarkedText> marked_text;
    std::optional<std::string> copied_text;

  Q_SIGNALS:
    void view_changed();
    void view_zoomed();
    void view_notice(const std::string& text);
    // The widget should repaint.
    void repaint_requested();
    // The keyboard focus should move to the view (a press on the document).
    void focus_requested();

  private:
    void start(DocumentInfo info);
    void pump();
    // `ahead`: before the tiles already asked for (LaneInbox::send_ahead).
    void send_tile_request(TileKey key, std::optional<TilePart> part, bool ahead);
    // Of a kept stale tile, the pixels to paint again: those in sight that an edit changed, else the stale
    // ones in sight; none for the whole tile.
    std::optional<TilePart> wanted_part(TileKey key) const;
    void apply_tile_result(TileResult result);
    // Whether a paint at event `counter` of a kept stale tile holds every change an invalidation made to it:
    // what it missed since was only the engine's repaint after an edit (`kEditRepaint`).
    bool holds_every_change(TileKey key, std::uint64_t counter) const;
    // A strip of a kept tile: its pixels into the image; `interim`: a paint that missed a repaint, after
    // which the strip stays stale.
    void patch_tile(const TileResult& result, bool requeued, bool interim);
    void apply_input_result(const InputResult& result);
    void apply_geometry(const GeometryRead& geometry);
    std::optional<client::TwipRect> reveal_after_geometry_;

    std::shared_ptr<ViewEngine> engine_;
    std::shared_ptr<LaneInbox> inbox_;
    std::shared_ptr<LaneOutbox> outbox_;
    std::shared_ptr<InputsRan> ran_ = std::make_shared<InputsRan>(0);
    EventWatch* watch_ = nullptr;  // a child: cancelled with the view
};

}  // namespace vorn_lok::view
