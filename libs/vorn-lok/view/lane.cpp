#include "vorn-lok/view/lane.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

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

std::optional<std::uint64_t> read_revision(EngineOps& ops) {
    auto revision = ops.revision();
    if (revision) return *revision;
    logging::warn(kLaneTarget, "lok: revision unread: {}", revision.error().message);
    return std::nullopt;
}

void name_this_thread() { pthread_setname_np(pthread_self(), "lok-lane"); }

}  // namespace

LaneActivity& LaneActivity::global() {
    static LaneActivity activity;
    return activity;
}

void LaneActivity::queued(std::size_t items) {
    std::lock_guard lock(mutex_);
    pending_ += items;
}

void LaneActivity::finished(bool editing) {
    {
        std::lock_guard lock(mutex_);
        if (pending_ > 0) --pending_;
        if (editing) last_edit_ = std::chrono::steady_clock::now();
    }
    changed_.notify_all();
}

void LaneActivity::dropped(std::size_t items) {
    {
        std::lock_guard lock(mutex_);
        pending_ -= std::min(pending_, items);
    }
    changed_.notify_all();
}

bool LaneActivity::wait(std::chrono::milliseconds limit, bool after_edits) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(mutex_);
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        const auto edit_settled = after_edits ? last_edit_ + kEditQuiet : now;
        if (pending_ == 0 && now >= edit_settled) return true;
        if (now >= deadline) return false;
        changed_.wait_until(lock, pending_ == 0 ? std::min(edit_settled, deadline) : deadline);
    }
}

LaneInbox::~LaneInbox() { activity_.dropped(inputs_.size() + tiles_.size()); }

bool LaneInbox::send(QueuedInput input) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        inputs_.push_back(std::move(input));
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
    ahead_ = 0;
}

bool LaneInbox::send_ahead(TileRequest request) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        tiles_.insert(tiles_.begin() + static_cast<std::ptrdiff_t>(ahead_++), request);
        activity_.queued();
    }
    ready_.notify_one();
    return true;
}

bool LaneInbox::hurry(TileKey key) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(tiles_.begin(), tiles_.end(), [&](const TileRequest& r) { return r.key == key; });
    if (it == tiles_.end()) return false;
    const auto at = static_cast<std::size_t>(it - tiles_.begin());
    if (at < ahead_) return true;
    const TileRequest request = *it;
    tiles_.erase(it);
    tiles_.insert(tiles_.begin() + static_cast<std::ptrdiff_t>(ahead_++), request);
    return true;
}

void LaneInbox::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
}

std::optional<LaneInbox::Item> LaneInbox::take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || !inputs_.empty() || !tiles_.empty(); });
    if (!inputs_.empty()) {
        Item item(std::move(inputs_.front()));
        inputs_.pop_front();
        return item;
    }
    // A view that is gone has no use for tiles.
    if (closed_) return std::nullopt;
    Item item(tiles_.front());
    tiles_.pop_front();
    if (ahead_ > 0) --ahead_;
    return item;
}

bool LaneOutbox::send(LaneResult result) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (!receiver_open_) return false;
        first = results_.empty();
        results_.push_back(std::move(result));
    }
    if (first && notify_) notify_();
    return true;
}

std::vector<LaneResult> LaneOutbox::take_all() {
    std::lock_guard lock(mutex_);
    return std::exchange(results_, {});
}

void LaneOutbox::close_receiver() {
    std::lock_guard lock(mutex_);
    receiver_open_ = false;
    results_.clear();
}

bool LaneOutbox::receiver_open() {
    std::lock_guard lock(mutex_);
    return receiver_open_;
}

InputOutcome run_view_input(ViewEngine& engine, const ViewInput& input, const std::function<void()>& ran) {
    auto note_ran = [&] {
        if (ran) ran();
    };
    InputOutcome outcome;
    const bool reads_revision = !std::holds_alternative<input::ViewArea>(input);
    if (const auto* copy = std::get_if<input::Copy>(&input)) {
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
        if (auto done = make_request(ops, input); !done)
            outcome.result = InputOutcome::Failed{std::move(done.error())};
        note_ran();
        if (reads_revision) outcome.revision = read_revision(ops);
    });
    return outcome;
}

void log_input_timing(std::uint64_t number, std::int64_t waited_ms, std::int64_t took_ms) {
    const auto level = took_ms > 100 ? logging::Level::Warn : logging::Level::Debug;
    logging::log(level, kLaneTarget, "lok: input {} waited {}, took {} ms", number, waited_ms, took_ms);
}

void view_lane(std::shared_ptr<ViewEngine> engine, std::shared_ptr<LaneInbox> inbox,
               std::shared_ptr<LaneOutbox> outbox, std::shared_ptr<InputsRan> ran) {
    while (auto item = inbox->take()) {
        const auto* queued = std::get_if<QueuedInput>(&*item);
        const bool editing = queued && counts_as_editing(queued->input);
        struct Finished {
            LaneInbox& inbox;
            bool editing;
            ~Finished() { inbox.finished(editing); }
        } finished{*inbox, editing};
        // A view that went away takes no result: stop before the engine does work for nobody.
        if (!outbox->receiver_open()) return;
        LaneResult result;
        if (queued) {
            const std::int64_t waited = ms_since(queued->queued);
            InputOutcome outcome =
                run_view_input(*engine, queued->input, [&] { ran->store(queued->number); });
            log_input_timing(queued->number, waited, ms_since(queued->queued));
            result = InputResult{queued->number, editing, std::move(outcome)};
        } else {
            const TileRequest& request = std::get<TileRequest>(*item);
            const auto start = std::chrono::steady_clock::now();
            const std::uint32_t side = tile_pixels(request.zoom, request.scale);
            vorn::Result<client::TileReply> paint = vorn::fail(vorn::Error::other("not painted"));
            engine->locked([&](EngineOps& ops) {
                // A column or row far out wraps at 32 bits instead of overflowing.
                paint =
                    ops.paint_tile(static_cast<std::int32_t>(std::int64_t(request.key.column) * kTileTwips),
                                   static_cast<std::int32_t>(std::int64_t(request.key.row) * kTileTwips),
                                   kTileTwips, kTileTwips, side, side);
            });
            logging::debug(kLaneTarget, "lok: tile ({}, {}) in {} ms", request.key.column, request.key.row,
                           ms_since(start));
            result = TileResult{request.key, request.zoom, request.scale, std::move(paint)};
        }
        if (!outbox->send(std::move(result))) return;
    }
}

void spawn_view_lane(std::shared_ptr<ViewEngine> engine, std::shared_ptr<LaneInbox> inbox,
                     std::shared_ptr<LaneOutbox> outbox, std::shared_ptr<InputsRan> ran) {
    std::thread([engine = std::move(engine), inbox = std::move(inbox), outbox = std::move(outbox),
                 ran = std::move(ran)]() mutable {
        name_this_thread();
        view_lane(std::move(engine), std::move(inbox), std::move(outbox), std::move(ran));
    }).detach();
}

}  // namespace vorn_lok::view
