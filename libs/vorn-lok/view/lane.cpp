/*
 * Runs a view's engine work on a thread of its own. Inputs and tile requests wait in the inbox,
 * `view_lane` takes them, runs them on the engine and puts the results in the outbox. Inputs go
 * before tiles; tiles waiting side by side are joined into one paint and cut apart again in the
 * results. A shared activity record counts the work not yet done and remembers when edits and
 * inputs last ended, so that others can wait for a quiet moment. The loop ends when the inbox is
 * closed and its inputs are used up, or when the outbox has no receiver.
 */
#include "vorn-lok/view/lane.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::view {

namespace logging = vorn_platform::logging;

namespace {

constexpr std::string_view kLaneTarget = "vorn_lok::view::lane";

std::int64_t ms_since(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from)
        .count();
}

vorn::Status make_request(EngineOps& ops, const ViewInput& input) {
    // Picks the engine call by the input's type. The `static_assert` in the last branch makes a
    // new kind of input a compile error until it gets a branch of its own.
    return std::visit(
        [&](const auto& in) -> vorn::Status {
            using T = std::decay_t<decltype(in)>;
            if constexpr (std::is_same_v<T, input::Key>) {
                return ops.key(in.char_code, in.key_code);
            } else if constexpr (std::is_same_v<T, input::Mouse>) {
                return ops.mouse(in.type, in.x, in.y, in.count, in.buttons, in.modifiers);
            } else if constexpr (std::is_same_v<T, input::Text>) {
                return ops.text_input(in.end, in.text);
            } else if constexpr (std::is_same_v<T, input::CompleteFunction>) {
                return ops.complete_function(in.name);
            } else if constexpr (std::is_same_v<T, input::Theme>) {
                // The theme goes as a batch of one command with no bound handle. The span points
                // at a local, so it holds only during this call.
                const client::CommandCall theme{"view.theme", {std::string(in.scheme)}};
                return ops.run_commands(std::nullopt, std::span(&theme, 1));
            } else if constexpr (std::is_same_v<T, input::Commands>) {
                return ops.run_commands(in.bound, in.calls);
            } else if constexpr (std::is_same_v<T, input::GraphicDrag>) {
                return ops.drag_graphic(in.x1, in.y1, in.x2, in.y2);
            } else if constexpr (std::is_same_v<T, input::ViewArea>) {
                return ops.set_view_area(in.x, in.y, in.width, in.height,
                                         static_cast<std::uint32_t>(in.tile_pixels), in.tile_twips);
            } else {
                static_assert(std::is_same_v<T, input::Copy> || std::is_same_v<T, input::Paste>);
                return {};  // the clipboard transfers run outside the lock
            }
        },
        input);
}

std::optional<std::uint64_t> revision_of(const vorn::Result<std::uint64_t>& revision) {
    // A revision that cannot be read is logged and becomes none; it does not turn the input itself
    // into a failure.
    if (revision) return *revision;
    logging::warn(kLaneTarget, "lok: revision unread: {}", revision.error().message);
    return std::nullopt;
}

std::optional<std::uint64_t> read_revision(EngineOps& ops) { return revision_of(ops.revision()); }

LaneActivity::Work work_of(const ViewInput& input) {
    // A pointer move with no button held is `Other`, so hovering does not push back the quiet time
    // that waiters look for. A drag counts as input, and so do a scroll's view area and a theme.
    if (counts_as_editing(input)) return LaneActivity::Work::Edit;
    const auto* mouse = std::get_if<input::Mouse>(&input);
    return mouse && mouse->type == 2 && mouse->buttons == 0 ? LaneActivity::Work::Other
                                                            : LaneActivity::Work::Input;
}

void name_this_thread() { pthread_setname_np(pthread_self(), "lok-lane"); }

}  // namespace

LaneActivity& LaneActivity::global() {
    // Built on first use and shared by the whole process; the language makes that first use safe
    // between threads.
    static LaneActivity activity;
    return activity;
}

void LaneActivity::queued(std::size_t items) {
    std::lock_guard lock(mutex_);
    pending_ += items;
}

void LaneActivity::finished(Work work, std::size_t items) {
    {
        std::lock_guard lock(mutex_);
        // The subtraction is capped, since the unsigned count would otherwise wrap to a huge
        // number and no waiter would see it reach zero.
        pending_ -= std::min(pending_, items);
        const auto now = std::chrono::steady_clock::now();
        // An edit sets both times, other input only the second.
        if (work == Work::Edit) last_edit_ = now;
        if (work != Work::Other) last_input_ = now;
    }
    changed_.notify_all();
}

void LaneActivity::dropped(std::size_t items) {
    {
        std::lock_guard lock(mutex_);
        // Dropped work never ran, so the times of the last edit and input stay as they are.
        pending_ -= std::min(pending_, items);
    }
    changed_.notify_all();
}

bool LaneActivity::wait(std::chrono::milliseconds limit, bool after_edits) {
    // Returns true once nothing is pending and, with `after_edits`, both quiet times have passed
    // since the last edit and the last input. The goal is tested before the deadline, so a limit
    // of zero still gives a true answer when all is quiet.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(mutex_);
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        const auto edit_settled =
            after_edits ? std::max(last_edit_ + kEditQuiet, last_input_ + kInputQuiet) : now;
        if (pending_ == 0 && now >= edit_settled) return true;
        if (now >= deadline) return false;
        // While work is pending only a notification can help, so the sleep runs up to the
        // deadline. With none pending, time alone settles it and the sleep ends at the settling
        // time if that comes first. Each wake computes everything anew, which also covers spurious
        // wakes and new edits.
        changed_.wait_until(lock, pending_ == 0 ? std::min(edit_settled, deadline) : deadline);
    }
}

std::optional<std::chrono::steady_clock::time_point> LaneActivity::pause_ends(
    std::chrono::milliseconds pause) {
    std::lock_guard lock(mutex_);
    // No end can be named while work is pending. Otherwise the result may already lie in the past,
    // meaning that the pause is over.
    if (pending_ > 0) return std::nullopt;
    return std::max(last_edit_, last_input_) + pause;
}

// What still waits will never run, so it is taken off the shared count; a waiter would otherwise
// hold out for it until its limit.
LaneInbox::~LaneInbox() { activity_.dropped(inputs_.size() + tiles_.size()); }

bool LaneInbox::send(QueuedInput input) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        inputs_.push_back(std::move(input));
        // Counted while the inbox is still locked, so the lane cannot take and finish the item
        // before it is counted. This fixes the lock order: inbox first, then activity.
        activity_.queued();
    }
    ready_.notify_one();
    return true;
}

bool LaneInbox::send(TileRequest request) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        tiles_.push_back(request);
        activity_.queued();
    }
    ready_.notify_one();
    return true;
}

void LaneInbox::begin_ahead() {
    std::lock_guard lock(mutex_);
    // `ahead_` is the number of tiles at the front that belong to the current urgent group.
    // Resetting it starts a new group, whose tiles go in front of those of the earlier one.
    ahead_ = 0;
}

bool LaneInbox::send_ahead(TileRequest request) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        // Inserting behind the group so far keeps the order of the calls. With p and q waiting,
        // sending a and then b ahead gives a, b, p, q and `ahead_` at 2.
        tiles_.insert(tiles_.begin() + static_cast<std::ptrdiff_t>(ahead_++), request);
        activity_.queued();
    }
    ready_.notify_one();
    return true;
}

bool LaneInbox::hurry(const TileRequest& request) {
    std::lock_guard lock(mutex_);
    // Looks for a waiting tile by key alone and gives it the new part to paint. False means that
    // none waits, and nothing has changed.
    auto it = std::find_if(tiles_.begin(), tiles_.end(),
                           [&](const TileRequest& r) { return r.key == request.key; });
    if (it == tiles_.end()) return false;
    it->part = request.part;
    const auto at = static_cast<std::size_t>(it - tiles_.begin());
    // A tile already in the urgent group keeps its place; moving it would count it twice in
    // `ahead_`.
    if (at < ahead_) return true;
    // Copied before the erase, which invalidates the iterator. The erased place is at or behind
    // `ahead_`, so the insertion point does not shift.
    const TileRequest moved = *it;
    tiles_.erase(it);
    tiles_.insert(tiles_.begin() + static_cast<std::ptrdiff_t>(ahead_++), moved);
    return true;
}

LaneInbox::Gathering::Gathering(LaneInbox& inbox) : inbox_(inbox) {
    std::lock_guard lock(inbox_.mutex_);
    // While one of these lives, no paint is taken, so tiles that are still being requested can
    // join. Inputs go on as usual. It is a count, so holders may overlap.
    ++inbox_.gathering_;
}

LaneInbox::Gathering::~Gathering() {
    {
        std::lock_guard lock(inbox_.mutex_);
        --inbox_.gathering_;
    }
    // The lane may be asleep with tiles waiting, and the drop to zero is what lets it go on, so it
    // has to be woken.
    inbox_.ready_.notify_one();
}

LaneInbox::Together::Together(LaneInbox& inbox) : inbox_(inbox) {
    std::lock_guard lock(inbox_.mutex_);
    // Stronger than `Gathering`: inputs are held back too, so a group sent under it is seen by the
    // lane as a whole. Closing the inbox overrides it.
    ++inbox_.together_;
}

LaneInbox::Together::~Together() {
    {
        std::lock_guard lock(inbox_.mutex_);
        --inbox_.together_;
    }
    inbox_.ready_.notify_one();
}

void LaneInbox::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // Closing refuses new work but keeps the queued inputs, which `take` still hands out.
    ready_.notify_all();
}

std::optional<LaneInbox::Item> LaneInbox::take() {
    std::unique_lock lock(mutex_);
    // Sleeps until the inbox closes or something may be taken: an input, or a tile when no one is
    // gathering, and neither while items are being sent together.
    ready_.wait(lock, [&] {
        return closed_ || (together_ == 0 && (!inputs_.empty() || (!tiles_.empty() && gathering_ == 0)));
    });
    // Inputs come before tiles and are handed out even after closing, so what the user typed last
    // still reaches the engine. Past the next test a tile is sure to be waiting, which
    // `take_paint` relies on.
    if (!inputs_.empty()) {
        Item item(std::move(inputs_.front()));
        inputs_.pop_front();
        return item;
    }
    // A view that is gone has no use for tiles.
    if (closed_) return std::nullopt;
    return Item(take_paint());
}

std::optional<TilePaint> LaneInbox::take_following_paint(std::uint64_t taken) {
    std::lock_guard lock(mutex_);
    // Never sleeps. A waiting input stops the batch, so that it does not have to wait for more
    // paints.
    if (closed_ || together_ > 0 || gathering_ > 0 || !inputs_.empty() || tiles_.empty()) return std::nullopt;
    auto [next, places] = plan_paint();
    // The plan is made without touching the queue, so a paint that would take the batch past
    // `kPaintPixels` stays there for the next round.
    if (taken + next.pixels(tile_pixels(next.zoom, next.scale)) > kPaintPixels) return std::nullopt;
    remove_tiles(std::move(places));
    return next;
}

std::optional<QueuedInput> LaneInbox::take_composition_end() {
    std::lock_guard lock(mutex_);
    if (inputs_.empty()) return std::nullopt;
    // Only the input at the front is looked at, so nothing is overtaken: an end with other input
    // before it is left to its turn.
    const auto* text = std::get_if<input::Text>(&inputs_.front().input);
    if (!text || !text->end) return std::nullopt;
    QueuedInput end = std::move(inputs_.front());
    inputs_.pop_front();
    return end;
}

TilePaint LaneInbox::take_paint() {
    // The caller holds the mutex and has checked that a tile waits.
    auto [paint, places] = plan_paint();
    remove_tiles(std::move(places));
    return paint;
}

void LaneInbox::remove_tiles(std::vector<std::size_t> places) {
    // From the back, so that the places found stay right.
    std::sort(places.begin(), places.end(), std::greater<>());
    for (std::size_t at : places) tiles_.erase(tiles_.begin() + static_cast<std::ptrdiff_t>(at));
    // The plan draws only on the urgent group while there is one, so all the places removed were
    // in it. Without a group the count is already 0 and stays there.
    ahead_ -= std::min(ahead_, places.size());
}

std::pair<TilePaint, std::vector<std::size_t>> LaneInbox::plan_paint() const {
    // Grows a rectangle of tiles around the first waiting one, first along its row and then by
    // whole rows, and returns it with the queue places it uses up. The first tile is taken
    // whatever its size, so a plan always makes progress. It needs the mutex and at least one
    // tile.
    const TileRequest head = tiles_.front();
    // The tiles of the first one's kind at its zoom and scale, by key, with where they wait.
    const std::size_t end = ahead_ > 0 ? ahead_ : tiles_.size();
    std::unordered_map<TileKey, std::size_t, TileKeyHash> waiting;
    // Walking from the back lets the earliest place win when a key waits twice.
    for (std::size_t i = end; i-- > 0;) {
        const TileRequest& r = tiles_[i];
        if (r.zoom == head.zoom && r.scale == head.scale) waiting[r.key] = i;
    }
    auto waits = [&](std::int64_t column, std::int64_t row) {
        // Tested before the casts, as column -1 would otherwise wrap to the largest column.
        if (column < 0 || row < 0 || column > UINT32_MAX || row > UINT32_MAX) return false;
        return waiting.count({static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)}) > 0;
    };
    const std::int64_t side = tile_pixels(head.zoom, head.scale);
    // The pixels a waiting tile asks for, from the first one's top-left corner.
    struct Box {
        std::int64_t x0, y0, x1, y1;
        std::uint64_t area() const { return std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0); }
    };
    auto wanted = [&](std::int64_t column, std::int64_t row) {
        const auto& part =
            tiles_[waiting.at({static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)})].part;
        // Coordinates are relative to the first tile, so tiles to its left or above get negative
        // ones. This keeps the numbers small however far out the tile lies.
        const std::int64_t x = (column - head.key.column) * side;
        const std::int64_t y = (row - head.key.row) * side;
        if (!part || part->empty()) return Box{x, y, x + side, y + side};
        return Box{x + part->x0, y + part->y0, x + part->x1, y + part->y1};
    };
    auto around = [&](std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1) {
        // Yields the rectangle around all the wanted pixels and the sum of the pixels asked for;
        // the gap between the two is what would be painted for nothing.
        Box box = wanted(c0, r0);
        std::uint64_t asked = 0;
        for (std::int64_t c = c0; c <= c1; ++c) {
            for (std::int64_t r = r0; r <= r1; ++r) {
                const Box b = wanted(c, r);
                box = {std::min(box.x0, b.x0), std::min(box.y0, b.y0), std::max(box.x1, b.x1),
                       std::max(box.y1, b.y1)};
                asked += b.area();
            }
        }
        return std::pair(box, asked);
    };
    // Tiles that wait side by side join while the rectangle around what they ask for stays within
    // `kPaintPixels` and holds little that none asked for: the strips of a typed line join, a whole tile
    // does not join a strip of the tile beside it.
    auto fits = [&](std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1) {
        const auto [box, asked] = around(c0, c1, r0, r1);
        // At least four fifths must have been asked for. With a side of 256, two strips 256 by 20
        // fill their 512 by 20 box and join. A whole tile beside such a strip asks for 70656 of
        // 131072 pixels and does not.
        return box.area() <= kPaintPixels && box.area() * 4 <= asked * 5;
    };
    // Each step asks whether the tiles wait before it asks whether they fit, because `fits` looks
    // them up with `at`, which throws on a missing key.
    std::int64_t c0 = head.key.column, c1 = c0, r0 = head.key.row, r1 = r0;
    while (waits(c1 + 1, r0) && fits(c0, c1 + 1, r0, r1)) ++c1;
    while (waits(c0 - 1, r0) && fits(c0 - 1, c1, r0, r1)) --c0;
    // A row joins only if it waits across the full width, so the result stays a rectangle without
    // holes.
    auto whole_row = [&](std::int64_t row) {
        for (std::int64_t c = c0; c <= c1; ++c)
            if (!waits(c, row)) return false;
        return true;
    };
    while (whole_row(r1 + 1) && fits(c0, c1, r0, r1 + 1)) ++r1;
    while (whole_row(r0 - 1) && fits(c0, c1, r0 - 1, r1)) --r0;
    const auto columns = static_cast<std::uint32_t>(c1 - c0 + 1);
    const auto rows = static_cast<std::uint32_t>(r1 - r0 + 1);
    // From the paint's own top-left corner.
    const Box box = around(c0, c1, r0, r1).first;
    // Shifts from the first tile's corner to the paint's. If the paint began one column to the
    // left with a side of 256, `ox` is -256 and a box starting at -256 starts at 0 in the area.
    const std::int64_t ox = (c0 - head.key.column) * side, oy = (r0 - head.key.row) * side;
    const TilePart area{static_cast<std::uint32_t>(box.x0 - ox), static_cast<std::uint32_t>(box.y0 - oy),
                        static_cast<std::uint32_t>(box.x1 - ox), static_cast<std::uint32_t>(box.y1 - oy)};
    // A paint that covers its tiles completely carries no area, which the later steps read as the
    // whole rectangle.
    const bool all = area == TilePart{0, 0, static_cast<std::uint32_t>(columns * side),
                                      static_cast<std::uint32_t>(rows * side)};
    std::vector<std::size_t> places;
    for (std::int64_t c = c0; c <= c1; ++c)
        for (std::int64_t r = r0; r <= r1; ++r)
            places.push_back(waiting.at({static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r)}));
    return {TilePaint{{static_cast<std::uint32_t>(c0), static_cast<std::uint32_t>(r0)},
                      columns,
                      rows,
                      head.zoom,
                      head.scale,
                      all ? std::nullopt : std::optional(area)},
            std::move(places)};
}

bool LaneOutbox::send_all(std::vector<LaneResult> results) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (!receiver_open_) return false;
        // Only the send that finds the queue empty wakes the receiver: it takes everything at
        // once, so one wake covers the results that follow. The call is made after the lock is
        // released, so the receiver may take at once.
        first = results_.empty();
        if (first) first_sent_ = std::chrono::steady_clock::now();
        for (auto& result : results) results_.push_back(std::move(result));
    }
    if (first && notify_) notify_();
    return true;
}

std::vector<LaneResult> LaneOutbox::take_all(std::chrono::steady_clock::time_point* first_sent) {
    std::lock_guard lock(mutex_);
    // The time belongs to the first result of the batch returned here; when nothing was waiting it
    // is left over from an earlier batch.
    if (first_sent) *first_sent = first_sent_;
    return std::exchange(results_, {});
}

void LaneOutbox::close_receiver() {
    std::lock_guard lock(mutex_);
    receiver_open_ = false;
    // Results that nobody will fetch are freed now, and from here on `send_all` returns false,
    // which stops the lane.
    results_.clear();
}

bool LaneOutbox::receiver_open() {
    std::lock_guard lock(mutex_);
    return receiver_open_;
}

InputOutcome run_view_input(ViewEngine& engine, const ViewInput& input, const std::function<void()>& ran) {
    // Reported inside the lock once the request has returned, failed or not, and before the
    // revision is read.
    auto note_ran = [&] {
        if (ran) ran();
    };
    InputOutcome outcome;
    const bool reads_revision = !std::holds_alternative<input::ViewArea>(input);
    if (const auto* copy = std::get_if<input::Copy>(&input)) {
        // The copy runs outside the lock, which is taken afterwards for the report and the
        // revision. A copy that succeeds with nothing to give leaves the result at its default.
        auto copied = engine.copy(copy->cut);
        if (!copied)
            outcome.result = InputOutcome::Failed{std::move(copied.error())};
        else if (*copied)
            outcome.result = InputOutcome::Copied{std::move(**copied)};
        engine.locked([&](EngineOps& ops) {
            note_ran();
            outcome.revision = read_revision(ops);
        });
        return outcome;
    }
    if (std::holds_alternative<input::Paste>(input)) {
        if (auto pasted = engine.paste(); !pasted)
            outcome.result = InputOutcome::Failed{std::move(pasted.error())};
        engine.locked([&](EngineOps& ops) {
            note_ran();
            outcome.revision = read_revision(ops);
        });
        return outcome;
    }
    engine.locked([&](EngineOps& ops) {
        // A key and its revision read go together: the read does not wait for the engine's work after it.
        if (const auto* key = std::get_if<input::Key>(&input)) {
            auto [pressed, revision] = ops.key_and_revision(key->char_code, key->key_code);
            if (!pressed) outcome.result = InputOutcome::Failed{std::move(pressed.error())};
            note_ran();
            outcome.revision = revision_of(revision);
            return;
        }
        if (auto done = make_request(ops, input); !done)
            outcome.result = InputOutcome::Failed{std::move(done.error())};
        note_ran();
        // A view area leaves the document as it was, so scrolling is spared the extra read.
        if (reads_revision) outcome.revision = read_revision(ops);
    });
    return outcome;
}

std::pair<InputOutcome, std::optional<std::pair<QueuedInput, InputOutcome>>> run_composed_text(
    ViewEngine& engine, const QueuedInput& text, const std::function<std::optional<QueuedInput>()>& take_end,
    const std::function<void(std::uint64_t)>& ran) {
    InputOutcome first;
    std::optional<std::pair<QueuedInput, InputOutcome>> end;
    engine.locked([&](EngineOps& ops) {
        // Typed text and its end are pushed together: the two and the revision read go to the worker at
        // once, which runs them one after another.
        if (auto closing = take_end()) {
            auto typed = ops.typed_text(std::get<input::Text>(text.input).text);
            if (!typed.text) first.result = InputOutcome::Failed{std::move(typed.text.error())};
            InputOutcome second;
            if (!typed.end) second.result = InputOutcome::Failed{std::move(typed.end.error())};
            // Both numbers are reported in the order they were queued. The two outcomes share one
            // revision, read after the end, so the first may already include the effect of the
            // second.
            ran(text.number);
            ran(closing->number);
            first.revision = second.revision = revision_of(typed.revision);
            end.emplace(std::move(*closing), std::move(second));
            return;
        }
        // An open composition: its text alone.
        if (auto done = make_request(ops, text.input); !done)
            first.result = InputOutcome::Failed{std::move(done.error())};
        ran(text.number);
        first.revision = read_revision(ops);
    });
    return {std::move(first), std::move(end)};
}

void log_input_timing(std::uint64_t number, std::int64_t waited_ms, std::int64_t took_ms) {
    const auto level = took_ms > 100 ? logging::Level::Warn : logging::Level::Debug;
    logging::log(level, kLaneTarget, "lok: input {} waited {}, took {} ms", number, waited_ms, took_ms);
}

namespace {

// The results of one paint's reply: the whole tile as it came, or each tile's square cut from the paint.
std::vector<LaneResult> paint_results(const TilePaint& paint, vorn::Result<client::TileReply> painted) {
    const std::uint32_t side = tile_pixels(paint.zoom, paint.scale);
    const TilePart area = paint.area.value_or(TilePart{0, 0, paint.columns * side, paint.rows * side});
    std::vector<LaneResult> results;
    // A single whole tile keeps its reply as it came and needs no cut.
    if (paint.tiles() == 1 && !paint.area) {
        results.emplace_back(
            TileResult{paint.first, paint.zoom, paint.scale, std::move(painted), std::nullopt});
        return results;
    }
    std::shared_ptr<const vorn_ipc::Bytes> pixels;
    std::uint64_t counter = 0;
    if (painted) {
        counter = painted->invalidations;
        // The pixels are moved once into a shared buffer that the tiles' cuts point into; it lives
        // until the last of those results is gone.
        pixels = std::make_shared<const vorn_ipc::Bytes>(std::move(painted->pixels));
    }
    const std::size_t stride = std::size_t(area.x1 - area.x0) * 4;
    for (std::uint32_t c = 0; c < paint.columns; ++c) {
        for (std::uint32_t r = 0; r < paint.rows; ++r) {
            const TileKey key{paint.first.column + c, paint.first.row + r};
            if (!painted) {
                // A failed paint answers for each of its tiles, so that none is left without a
                // result.
                results.emplace_back(
                    TileResult{key, paint.zoom, paint.scale, vorn::fail(painted.error()), std::nullopt});
                continue;
            }
            // The tile's square in the paint, cut to the area painted.
            const std::uint32_t tx = c * side, ty = r * side;
            // With a side of 256 and an area from x 200 to 300, the first tile gets its columns
            // 200 to 256 and the second its columns 0 to 44.
            const TilePart part{std::max(tx, area.x0) - tx, std::max(ty, area.y0) - ty,
                                std::min(tx + side, area.x1) - tx, std::min(ty + side, area.y1) - ty};
            // Bytes from the start of the buffer at four per pixel. In that example the second
            // tile starts 56 pixels, or 224 bytes, into each row, and the stride is 400.
            const std::size_t offset =
                std::size_t(ty + part.y0 - area.y0) * stride + std::size_t(tx + part.x0 - area.x0) * 4;
            const bool whole = part == TilePart{0, 0, side, side};
            results.emplace_back(TileResult{key, paint.zoom, paint.scale, client::TileReply{counter, {}},
                                            TileCut{pixels, offset, stride},
                                            whole ? std::nullopt : std::optional(part)});
        }
    }
    return results;
}

void log_paint(const TilePaint& paint, std::int64_t ms) {
    const TileKey last{paint.first.column + paint.columns - 1, paint.first.row + paint.rows - 1};
    if (paint.area)
        logging::debug(kLaneTarget, "lok: tiles ({}, {}) to ({}, {}), {} x {} pixels of them, in {} ms",
                       paint.first.column, paint.first.row, last.column, last.row,
                       paint.area->x1 - paint.area->x0, paint.area->y1 - paint.area->y0, ms);
    else if (paint.tiles() == 1)
        logging::debug(kLaneTarget, "lok: tile ({}, {}) in {} ms", last.column, last.row, ms);
    else
        logging::debug(kLaneTarget, "lok: tiles ({}, {}) to ({}, {}) in {} ms", paint.first.column,
                       paint.first.row, last.column, last.row, ms);
}

}  // namespace

void paint_tiles(ViewEngine& engine, std::span<const TilePaint> paints,
                 const std::function<void(std::vector<LaneResult>)>& each) {
    // Taken once for the batch, so the time logged for a later paint includes those before it.
    const auto start = std::chrono::steady_clock::now();
    std::vector<client::TileArea> areas;
    for (const TilePaint& paint : paints) {
        const std::uint32_t side = tile_pixels(paint.zoom, paint.scale);
        const TilePart area = paint.area.value_or(TilePart{0, 0, paint.columns * side, paint.rows * side});
        // The area's edges fall on whole twips (tile_part_of); a column or row far out wraps at 32 bits
        // instead of overflowing.
        auto twips = [&](std::uint32_t pixels) { return std::int64_t(pixels) * kTileTwips / side; };
        // Width and height are differences of converted edges, not conversions of their own, so
        // they agree with the position even where a division rounds.
        areas.push_back(
            {static_cast<std::int32_t>(std::int64_t(paint.first.column) * kTileTwips + twips(area.x0)),
             static_cast<std::int32_t>(std::int64_t(paint.first.row) * kTileTwips + twips(area.y0)),
             static_cast<std::int32_t>(twips(area.x1) - twips(area.x0)),
             static_cast<std::int32_t>(twips(area.y1) - twips(area.y0)), area.x1 - area.x0,
             area.y1 - area.y0});
    }
    engine.locked([&](EngineOps& ops) {
        // `at` is an index into `areas`, which was filled in the order of `paints`, so it finds
        // the paint a reply belongs to. Each reply is passed on as it arrives.
        ops.paint_tiles(areas, [&](std::size_t at, vorn::Result<client::TileReply> painted) {
            log_paint(paints[at], ms_since(start));
            each(paint_results(paints[at], std::move(painted)));
        });
    });
}

void view_lane(std::shared_ptr<ViewEngine> engine, std::shared_ptr<LaneInbox> inbox,
               std::shared_ptr<LaneOutbox> outbox, std::shared_ptr<InputsRan> ran) {
    while (auto item = inbox->take()) {
        const auto* queued = std::get_if<QueuedInput>(&*item);
        const bool editing = queued && counts_as_editing(queued->input);
        // The destructor reports the item done on every way out of the round, early returns
        // included. On the normal path that is after its results went to the outbox, so whoever
        // sees no pending work can count on the results being there.
        struct Finished {
            LaneInbox& inbox;
            LaneActivity::Work work;
            std::size_t items;
            ~Finished() { inbox.finished(work, items); }
        } finished{*inbox, queued ? work_of(queued->input) : LaneActivity::Work::Other,
                   queued ? 1 : std::get<TilePaint>(*item).tiles()};
        // A view that went away takes no result: stop before the engine does work for nobody.
        if (!outbox->receiver_open()) return;
        std::vector<LaneResult> results;
        if (queued) {
            const std::int64_t waited = ms_since(queued->queued);
            // Only an open text looks for its end in the queue; an end that comes by itself runs
            // like other inputs.
            const auto* text = std::get_if<input::Text>(&queued->input);
            std::optional<std::pair<QueuedInput, InputOutcome>> end;
            InputOutcome outcome;
            if (text && !text->end)
                std::tie(outcome, end) = run_composed_text(
                    *engine, *queued, [&] { return inbox->take_composition_end(); },
                    [&](std::uint64_t number) { ran->store(number); });
            else
                outcome = run_view_input(*engine, queued->input, [&] { ran->store(queued->number); });
            // Both times count from when the input was queued, so the second includes the first.
            log_input_timing(queued->number, waited, ms_since(queued->queued));
            results.emplace_back(InputResult{queued->number, editing, std::move(outcome)});
            if (end) {
                // The end was queued as an item of its own and has to be counted off separately.
                Finished closed{*inbox, work_of(end->first.input), 1};
                log_input_timing(end->first.number, waited, ms_since(end->first.queued));
                results.emplace_back(InputResult{end->first.number, counts_as_editing(end->first.input),
                                                 std::move(end->second)});
            }
        } else {
            std::vector<TilePaint> paints{std::get<TilePaint>(*item)};
            // `taken` adds up the pixels of the batch, the first paint included, so the limit
            // holds for the whole engine call.
            std::uint64_t taken = paints[0].pixels(tile_pixels(paints[0].zoom, paints[0].scale));
            while (auto next = inbox->take_following_paint(taken)) {
                taken += next->pixels(tile_pixels(next->zoom, next->scale));
                // The tiles of the added paints were queued too; the destructor reports them with
                // the first.
                finished.items += next->tiles();
                paints.push_back(*next);
            }
            bool delivered = true;
            paint_tiles(*engine, paints, [&](std::vector<LaneResult> painted) {
                // After one failed delivery the remaining results are dropped without another try,
                // and the lane stops once the engine call returns.
                delivered = delivered && outbox->send_all(std::move(painted));
            });
            if (!delivered) return;
            continue;
        }
        if (!outbox->send_all(std::move(results))) return;
    }
}

void spawn_view_lane(std::shared_ptr<ViewEngine> engine, std::shared_ptr<LaneInbox> inbox,
                     std::shared_ptr<LaneOutbox> outbox, std::shared_ptr<InputsRan> ran) {
    // Nobody joins the thread. Its own shared pointers keep the engine and both queues alive until
    // the loop ends, so an owner stops it by closing the inbox or the receiver.
    std::thread([engine = std::move(engine), inbox = std::move(inbox), outbox = std::move(outbox),
                 ran = std::move(ran)]() mutable {
        name_this_thread();
        view_lane(std::move(engine), std::move(inbox), std::move(outbox), std::move(ran));
    }).detach();
}

}  // namespace vorn_lok::view
