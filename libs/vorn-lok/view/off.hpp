#pragma once
// Engine reads off the UI thread. A command-values request blocks until the worker answers and must hold
// "the worker lock", so each read runs as a job on the reads pool and hands its result back to the UI
// thread, where the handler updates the object that asked; a target gone by then gets nothing.
//
//   off::start_read(lock, handle, pane, off::style_list_job,
//                   [key](Pane& p, vorn::Result<off::StyleLists> r) { p.apply(key, std::move(r)); });
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/review.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/tasks.hpp"

namespace vorn_lok::view::off {

inline constexpr std::string_view kTarget = "vorn_lok::view::off";

struct StyleLists {
    std::vector<std::string> paragraph;
    std::vector<std::string> character;
    std::vector<std::string> page;
    bool operator==(const StyleLists&) const = default;
};

struct ReviewLists {
    std::vector<review::CommentEntry> comments;
    std::vector<review::RedlineEntry> redlines;
};

struct NavigatorLists {
    std::vector<review::OutlineEntry> outline;
    std::vector<review::BookmarkEntry> bookmarks;
};

// The jobs: each holds the worker lock from its first request to its last parse and stops at the first
// failure. Background threads only.
vorn::Result<StyleLists> style_list_job(client::WorkerLock& lock, const client::DocHandle& doc);
vorn::Result<std::vector<std::string>> font_list_job(client::WorkerLock& lock, const client::DocHandle& doc);
vorn::Result<ReviewLists> review_lists_job(client::WorkerLock& lock, const client::DocHandle& doc);
vorn::Result<NavigatorLists> navigator_lists_job(client::WorkerLock& lock, const client::DocHandle& doc);

// The pool the reads' jobs run on: one thread, since every job waits for the one worker lock anyway.
QThreadPool& read_pool();

// The line of a result whose target is gone.
void log_outlived();

// A new view has yet to draw its first tiles: until it has (or `kFirstFrameWait` after this call, for a view
// that is never shown), the reads wait, so that an outline read does not hold the worker lock while the
// document's first page waits for it. `view` only tells the views apart.
inline constexpr std::chrono::milliseconds kFirstFrameWait{2000};
void awaits_first_frame(const void* view);
// The view drew its first tiles, or is gone.
void first_frame_done(const void* view);

// Blocks until every new view drew its first tiles and the views' lanes are quiet (lane.hpp), so that a read
// does not hold the worker lock while the tiles of a key just typed wait for it; at most a few seconds, so
// that no read waits for ever.
void wait_for_quiet_lanes();

// Runs `f` on the UI thread once the lanes are quiet, while `context` lives: for an engine job that is not
// a read of this module (it takes the lock on a pool of its own).
void when_lanes_quiet(QObject* context, std::function<void()> f);

// Runs `f` on the UI thread once no view has had input for `pause`, while `context` lives: for engine work
// that holds the engine long enough to hold up the keys typed meanwhile. Past `limit` a gap of
// `kInputGap` is enough, the gap between two words, so that work that can wait no longer does not land
// among the keys of a quick run of them; past twice the limit it runs whatever the input (a held key).
inline constexpr std::chrono::milliseconds kInputGap{250};
void when_input_paused(QObject* context, std::chrono::milliseconds pause, std::chrono::milliseconds limit,
                       std::function<void()> f);

// Starts `job(lock, doc)` on the reads pool; `handler(target, result)` runs on the UI thread while the
// target lives. Returns at once; nothing cancels the read.
template <class Target, class Job, class Handler>
void start_read(std::shared_ptr<client::WorkerLock> lock, client::DocHandle doc, Target* target, Job job,
                Handler handler) {
    vorn_qt::spawn(read_pool(),
                   [lock = std::move(lock), doc, job] {
                       wait_for_quiet_lanes();
                       return job(*lock, doc);
                   })
        .then(
            target,
            [handler = std::move(handler)](Target* t, auto result) mutable {
                handler(*t, std::move(result));
            },
            [] { log_outlived(); });
}

}  // namespace vorn_lok::view::off
