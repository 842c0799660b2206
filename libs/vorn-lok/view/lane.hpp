#pragma once
// The view's lane: one dedicated thread per view that runs the queued inputs and tile requests against the
// engine, one at a time and inputs before tiles, and hands each result back to the UI thread. The view
// sends on a `LaneInbox`; the lane answers on a `LaneOutbox`, whose notifier posts the one queued pump
// that applies everything waiting as one batch.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/view/engine.hpp"
#include "vorn-lok/view/input.hpp"
#include "vorn-lok/view/tile_key.hpp"

namespace vorn_lok::view {

struct TileRequest {
    TileKey key;
    float zoom = 1;
    float scale = 1;
    std::optional<TilePart> part;  // the stale pixels of a tile the view keeps; none for the whole tile
};

// What the lane paints in one engine request: a rectangle of tiles waiting side by side, `columns` by
// `rows` from `first`, all at one zoom and scale. One paint of a line's three tiles costs little more
// than one of them, and each tile alone is a round trip through the worker. Of stale tiles the view keeps,
// only the pixels they ask for are painted: the rectangle `area` around those of every tile (in the
// pixels of the tiles' rectangle, from the first's top-left corner); none is all of it.
struct TilePaint {
    TileKey first;
    std::uint32_t columns = 1;
    std::uint32_t rows = 1;
    float zoom = 1;
    float scale = 1;
    std::optional<TilePart> area;
    std::size_t tiles() const { return std::size_t(columns) * rows; }
    // The pixels painted, at `side` pixels a tile.
    std::uint64_t pixels(std::uint32_t side) const {
        if (area) return std::uint64_t(area->x1 - area->x0) * (area->y1 - area->y0);
        return std::uint64_t(tiles()) * side * side;
    }
    bool operator==(const TilePaint&) const = default;
};

// A tile cut from a paint of several: the paint's pixels, where the tile's first row starts and how long a
// row of the paint is, in bytes.
struct TileCut {
    std::shared_ptr<const vorn_ipc::Bytes> pixels;
    std::size_t offset = 0;
    std::size_t stride = 0;
};

struct InputOutcome {
    struct Done {};
    struct Failed {
        vorn::Error error;
    };
    struct Copied {
        std::string text;
    };
    std::variant<Done, Failed, Copied> result;
    std::optional<std::uint64_t> revision;  // read after the input, when it could be
};

struct InputResult {
    std::uint64_t number = 0;
    bool editing = false;
    InputOutcome outcome;
};

struct TileResult {
    TileKey key;
    float zoom = 1;
    float scale = 1;
    vorn::Result<client::TileReply> paint;  // the paint-time event counter with the BGRA pixels
    std::optional<TileCut> cut;             // a tile of a paint of several: its pixels, not in `paint`
    std::optional<TilePart> part;           // the pixels of the tile painted (in `cut`); none for all
};

using LaneResult = std::variant<InputResult, TileResult>;

// How busy the lanes of all views are. The panes' engine reads wait for a quiet moment before they take the
// worker lock (off.hpp): a read that the engine answers only after laying out the edits before it would
// otherwise hold the lock while the lane waits to paint the tiles that show the key just typed. Quiet
// means no lane has an item queued or running, and the last edit a lane ran is `kEditQuiet` old: time for
// its invalidation to come back and its tiles to be painted, and longer than the pause between two words,
// since such a read holds the engine for a few hundred milliseconds in a long document and the next key
// would wait for it. Any other input the lane ran (a page down, a click, a new visible area) is to be
// `kInputQuiet` old: the view's answer to it (its state, the area it scrolls to, the tiles there) follows
// within that, and a read in between holds them up, as much as it takes the engine.
class LaneActivity {
  public:
    static constexpr std::chrono::milliseconds kEditQuiet{500};
    static constexpr std::chrono::milliseconds kInputQuiet{100};
    // What the lane did: an edit, another input that changes what the view shows, or the rest (tiles, a
    // pointer moving with no button held).
    enum class Work { Edit, Input, Other };
    // The app's lanes.
    static LaneActivity& global();
    void queued(std::size_t items = 1);
    // `items` taken from a queue together are done (or dropped).
    void finished(Work work, std::size_t items = 1);
    void dropped(std::size_t items);
    // Blocks until the lanes are quiet, at most `limit`; whether they were.
    bool wait_quiet(std::chrono::milliseconds limit) { return wait(limit, true); }
    // The same without waiting for the last edit to settle: only for no item queued or running.
    bool wait_idle(std::chrono::milliseconds limit) { return wait(limit, false); }
    // When the lanes will have had no input that changes what a view shows for `pause`, unless one comes;
    // none while an item is queued or running.
    std::optional<std::chrono::steady_clock::time_point> pause_ends(std::chrono::milliseconds pause);

  private:
    bool wait(std::chrono::milliseconds limit, bool after_edits);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t pending_ = 0;
    std::chrono::steady_clock::time_point last_edit_{};
    std::chrono::steady_clock::time_point last_input_{};
};

// The two queues from the view to the lane. Unbounded; what was sent before `close` is still taken.
class LaneInbox {
  public:
    using Item = std::variant<QueuedInput, TilePaint>;
    // The most pixels one paint of several tiles covers: two rows of the view at 100 %. Larger paints cost
    // the engine no less per tile, keep their buffer in the worker for the next paint, and keep an input
    // that comes meanwhile waiting longer.
    static constexpr std::uint64_t kPaintPixels = 8ull * 256 * 256;
    explicit LaneInbox(LaneActivity& activity = LaneActivity::global()) : activity_(activity) {}
    ~LaneInbox();
    LaneInbox(const LaneInbox&) = delete;
    LaneInbox& operator=(const LaneInbox&) = delete;
    // False once closed.
    bool send(QueuedInput input);
    bool send(TileRequest request);
    // The visible tiles that an invalidation made stale are what the user waits for (the letter just
    // typed), more than the rest of a view being filled or repainted by an earlier one: they go ahead.
    // The tiles sent ahead from here on go before every waiting tile, those sent ahead earlier too.
    void begin_ahead();
    // A tile that goes ahead of the waiting ones, behind those sent ahead since `begin_ahead`.
    bool send_ahead(TileRequest request);
    // Moves a waiting request for the request's key ahead as `send_ahead` would, asking for the request's
    // part now; false when none waits (the lane has taken it).
    bool hurry(const TileRequest& request);
    // While the view asks for several tiles at once, the lane takes none of them, so that it finds them
    // all side by side for one paint (inputs are still taken).
    class Gathering {
      public:
        explicit Gathering(LaneInbox& inbox);
        ~Gathering();
        Gathering(const Gathering&) = delete;
        Gathering& operator=(const Gathering&) = delete;

      private:
        LaneInbox& inbox_;
    };
    // While the view pushes inputs that go together (typed text and the end of its composition), the lane
    // takes nothing, so that it finds them all.
    class Together {
      public:
        explicit Together(LaneInbox& inbox);
        ~Together();
        Together(const Together&) = delete;
        Together& operator=(const Together&) = delete;

      private:
        LaneInbox& inbox_;
    };
    // The view is gone.
    void close();
    // The next input, else the next tile request with the requests waiting beside it, waiting for one;
    // none once closed and empty. A paint joins only tiles of the same kind as the first: those sent
    // ahead, or the others, so that the tiles of a typed letter are not held up by the rest of a view.
    std::optional<Item> take();
    // The next paint, when no input waits and it keeps the paints taken together within `kPaintPixels`
    // (`taken` pixels so far): the lane sends them together, and the engine paints them one after another
    // with no round trip between. None while an input waits, or the view is still asking for tiles.
    std::optional<TilePaint> take_following_paint(std::uint64_t taken);
    // Takes the next input when it closes a composition (a `Text` with the end flag): typed text comes as
    // the text and then its end, which the lane runs together.
    std::optional<QueuedInput> take_composition_end();
    // The lane is done with an item it took.
    void finished(LaneActivity::Work work, std::size_t items = 1) { activity_.finished(work, items); }

  private:
    TilePaint take_paint();
    // The paint that the first waiting tile heads, with the places in `tiles_` of the requests it takes.
    std::pair<TilePaint, std::vector<std::size_t>> plan_paint() const;
    void remove_tiles(std::vector<std::size_t> places);

    LaneActivity& activity_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<QueuedInput> inputs_;
    std::deque<TileRequest> tiles_;
    std::size_t ahead_ = 0;  // the first of `tiles_` were sent ahead since `begin_ahead`
    int gathering_ = 0;
    int together_ = 0;
    bool closed_ = false;
};

// The results from the lane to the UI thread.
class LaneOutbox {
  public:
    // Called on the lane's thread when a result lands in an empty queue: it posts the pump.
    explicit LaneOutbox(std::function<void()> notify) : notify_(std::move(notify)) {}
    // Results that the pump takes in one batch. False when the receiver has gone; they are dropped then.
    bool send_all(std::vector<LaneResult> results);
    // Everything waiting, in arrival order, with when the first of it came.
    std::vector<LaneResult> take_all(std::chrono::steady_clock::time_point* first_sent = nullptr);
    // The view is gone: later sends fail.
    void close_receiver();
    bool receiver_open();

  private:
    std::mutex mutex_;
    std::vector<LaneResult> results_;
    std::chrono::steady_clock::time_point first_sent_{};
    bool receiver_open_ = true;
    std::function<void()> notify_;
};

// The number of the last input the engine has run, written while the worker lock is held, so that another
// holder of the lock reads exactly which inputs its document state includes.
using InputsRan = std::atomic<std::uint64_t>;

// Runs one input: holds the worker lock for its request and the revision read that follows (none after a
// visible-area change); the clipboard transfers take the lock per request. `ran` is called under the
// lock once the request has run.
InputOutcome run_view_input(ViewEngine& engine, const ViewInput& input,
                            const std::function<void()>& ran = {});

// Runs composed text and, when `take_end` has the input that closes it, that one too, under one hold of the
// worker lock with one revision read after both, the three requests sent together: a typed letter is the
// text and its end, and the window waits for both before the letter's tiles are painted. `ran` is called
// with each input's number once its request has run. The second outcome is there when the end was taken.
std::pair<InputOutcome, std::optional<std::pair<QueuedInput, InputOutcome>>> run_composed_text(
    ViewEngine& engine, const QueuedInput& text, const std::function<std::optional<QueuedInput>()>& take_end,
    const std::function<void(std::uint64_t)>& ran);

// Paints each paint's tiles in one request, the requests sent together, and hands `each` the results of
// one paint as soon as its reply is read: a result for each tile, in column order, every one with the
// paint's error when it failed.
void paint_tiles(ViewEngine& engine, std::span<const TilePaint> paints,
                 const std::function<void(std::vector<LaneResult>)>& each);

// The lane's body: until the inbox ends or a result cannot be delivered.
void view_lane(std::shared_ptr<ViewEngine> engine, std::shared_ptr<LaneInbox> inbox,
               std::shared_ptr<LaneOutbox> outbox, std::shared_ptr<InputsRan> ran);
// Starts `view_lane` on a thread of its own, detached: it ends by itself after the view has gone.
void spawn_view_lane(std::shared_ptr<ViewEngine> engine, std::shared_ptr<LaneInbox> inbox,
                     std::shared_ptr<LaneOutbox> outbox, std::shared_ptr<InputsRan> ran);

// The input's timing line: at warn level when it took over 100 ms from being queued, else debug.
void log_input_timing(std::uint64_t number, std::int64_t waited_ms, std::int64_t took_ms);

}  // namespace vorn_lok::view
