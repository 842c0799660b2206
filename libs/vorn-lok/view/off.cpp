/*
 * Keeps engine requests out of the way of drawing and typing. The list jobs send their requests
 * and parse the replies on a background thread under the worker lock. Before a read,
 * wait_for_quiet_lanes blocks that thread in two stages: first on a mutex-guarded table of views
 * without tiles, filled by awaits_first_frame and cleared by first_frame_done, then on the global
 * LaneActivity. Work from the UI thread has two ways in: when_lanes_quiet borrows the reads pool
 * for the same wait, while when_input_paused looks at LaneActivity from a timer and blocks no
 * thread.
 */
#include "vorn-lok/view/off.hpp"

#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "vorn-lok/values.hpp"
#include "vorn-lok/view/lane.hpp"

namespace vorn_lok::view::off {

namespace logging = vorn_platform::logging;

namespace {

// One command-values request and the parse of its reply; the caller holds the lock.
template <class Reader>
auto read_reply(client::EngineClient& client, const client::DocHandle& doc, std::string_view query,
                Reader reader) -> decltype(reader(std::string_view{})) {
    auto reply = doc.command_values(client, query);
    if (!reply) return vorn::fail(std::move(reply.error()));
    // The reply is a local of this call, so a reader has to return data of its own, not views into
    // the text.
    return reader(*reply);
}

}  // namespace

vorn::Result<StyleLists> style_list_job(client::WorkerLock& lock, const client::DocHandle& doc) {
    return lock.with([&](auto& client) {
        return read_reply(
            *client, doc, ".uno:StyleApply", [](std::string_view reply) -> vorn::Result<StyleLists> {
                StyleLists lists;
                // One reply serves the three families, each picked out by its key. The first
                // family that cannot be read fails the job, so a reply with paragraph styles but
                // no character styles gives an error, not a half-filled result.
                for (auto [family, list] : {std::pair{"2", &lists.paragraph},
                                            std::pair{"1", &lists.character}, std::pair{"8", &lists.page}}) {
                    auto names = values::read_style_families(reply, family);
                    if (!names) return vorn::fail(std::move(names.error()));
                    *list = std::move(*names);
                }
                return lists;
            });
    });
}

vorn::Result<std::vector<std::string>> font_list_job(client::WorkerLock& lock, const client::DocHandle& doc) {
    return lock.with(
        [&](auto& client) { return read_reply(*client, doc, ".uno:CharFontName", values::read_font_list); });
}

vorn::Result<ReviewLists> review_lists_job(client::WorkerLock& lock, const client::DocHandle& doc) {
    return lock.with([&](auto& client) -> vorn::Result<ReviewLists> {
        auto comments = read_reply(*client, doc, ".uno:ViewAnnotations", review::read_comments);
        if (!comments) return vorn::fail(std::move(comments.error()));
        auto redlines = read_reply(*client, doc, ".uno:AcceptTrackedChanges", review::read_redlines);
        if (!redlines) return vorn::fail(std::move(redlines.error()));
        return ReviewLists{std::move(*comments), std::move(*redlines)};
    });
}

vorn::Result<NavigatorLists> navigator_lists_job(client::WorkerLock& lock, const client::DocHandle& doc) {
    return lock.with([&](auto& client) -> vorn::Result<NavigatorLists> {
        auto outline = read_reply(*client, doc, ".uno:Outline", review::read_outline);
        if (!outline) return vorn::fail(std::move(outline.error()));
        auto bookmarks = read_reply(*client, doc, ".uno:Bookmarks", review::read_bookmarks);
        if (!bookmarks) return vorn::fail(std::move(bookmarks.error()));
        return NavigatorLists{std::move(*outline), std::move(*bookmarks)};
    });
}

QThreadPool& read_pool() {
    // Never destroyed: the synchronizer waits for the reads at quit, after which no job runs.
    static auto* pool = new vorn_qt::SerialPool("vorn-lok-reads");
    return *pool;
}

void log_outlived() { logging::info(kTarget, "lok: a read outlived its reader"); }

namespace {

// The views waiting for their first tiles, each with the time the reads stop waiting for it.
struct FirstFrames {
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex. The pointer is a key and is not followed, so an entry may outlast its
    // view until its time is up.
    std::unordered_map<const void*, std::chrono::steady_clock::time_point> views;
};

FirstFrames& first_frames() {
    static FirstFrames frames;
    return frames;
}

// Blocks until no view waits for its first tiles; whether none did within its time.
bool wait_for_first_frames() {
    FirstFrames& frames = first_frames();
    std::unique_lock lock(frames.mutex);
    // Goes false for good once one view runs out of time, even if the others draw in theirs.
    bool drawn = true;
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        // Expired views leave the table here, so a view that is not shown does not hold up later
        // reads again.
        std::erase_if(frames.views, [&](const auto& view) {
            if (view.second > now) return false;
            drawn = false;
            return true;
        });
        if (frames.views.empty()) return drawn;
        // A copy: the entry may go while the wait has the lock let go.
        const auto until =
            std::min_element(frames.views.begin(), frames.views.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->second;
        // Wakes at the earliest time, on a notify or for no reason at all; the loop treats these
        // alike by looking at the table afresh.
        frames.changed.wait_until(lock, until);
    }
}

}  // namespace

void awaits_first_frame(const void* view) {
    FirstFrames& frames = first_frames();
    std::lock_guard lock(frames.mutex);
    // A second call for the same view starts its time over. No notify is needed: the wait added is
    // a constant, so a new time is not earlier than the one a reader already sleeps towards.
    frames.views[view] = std::chrono::steady_clock::now() + kFirstFrameWait;
}

void first_frame_done(const void* view) {
    FirstFrames& frames = first_frames();
    {
        std::lock_guard lock(frames.mutex);
        // Zero when the view was not entered, is done already or ran out of time; no reader waits
        // for it then, so none is woken.
        if (frames.views.erase(view) == 0) return;
    }
    frames.changed.notify_all();
}

void wait_for_quiet_lanes() {
    if (!wait_for_first_frames()) logging::debug(kTarget, "lok: a read goes ahead of a view's first tiles");
    if (!LaneActivity::global().wait_quiet(std::chrono::seconds(5)))
        logging::debug(kTarget, "lok: a read goes ahead of busy lanes");
}

namespace {

// Looks at the lanes on the UI thread until the pause or the limit has come, then runs the work once.
class PauseWait : public QObject {
  public:
    PauseWait(QObject* context, std::chrono::milliseconds pause, std::chrono::milliseconds limit,
              std::function<void()> f)
        : QObject(context),
          pause_(pause),
          deadline_(std::chrono::steady_clock::now() + limit),
          last_(deadline_ + limit),
          f_(std::move(f)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        // The first look happens at once, so with the input already at rest the work runs before
        // the constructor returns.
        look();
    }

  private:
    // While an input runs, looked at again after this.
    static constexpr std::chrono::milliseconds kBusyLook{100};
    // With a pause of 2 s and a limit of 500 ms, the work needs 2 s of rest until 500 ms have gone
    // by, then 250 ms of rest, and at 1000 ms it runs regardless.
    void look() {
        const auto now = std::chrono::steady_clock::now();
        const bool late = now >= deadline_;
        // The minimum keeps a pause that is already shorter: 100 ms stays 100 ms past the limit
        // and does not grow to 250 ms.
        const auto ends = LaneActivity::global().pause_ends(late ? std::min(pause_, kInputGap) : pause_);
        if ((ends && *ends <= now) || now >= last_) {
            // This only schedules the deletion, so f_ can still be called. The timer is not
            // started again, so the work runs once.
            deleteLater();
            f_();
            return;
        }
        // Looks again no later than the next limit, because passing deadline_ shortens the rest
        // that is asked for.
        const auto next = std::min(ends.value_or(now + kBusyLook), late ? last_ : deadline_);
        // Rounded up, 2.3 ms to 3 ms: a timer cut down to 2 ms could fire before the moment and
        // look for nothing.
        timer_.start(std::chrono::ceil<std::chrono::milliseconds>(next - now));
    }
    std::chrono::milliseconds pause_;
    // Must stay declared before last_, which is initialised from it.
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::steady_clock::time_point last_;
    std::function<void()> f_;
    QTimer timer_;
};

}  // namespace

void when_input_paused(QObject* context, std::chrono::milliseconds pause, std::chrono::milliseconds limit,
                       std::function<void()> f) {
    new PauseWait(context, pause, limit, std::move(f));
}

void when_lanes_quiet(QObject* context, std::function<void()> f) {
    // The job only waits, in line with the reads on the pool's one thread. Input may start again
    // before f gets its turn on the UI thread, so f cannot count on lanes that are still quiet.
    vorn_qt::spawn(read_pool(), [] { wait_for_quiet_lanes(); })
        .then(
            context, [f = std::move(f)](QObject*) { f(); }, [] {});
}

}  // namespace vorn_lok::view::off
