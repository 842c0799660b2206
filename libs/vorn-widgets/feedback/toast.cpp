/*
 * Keeps the list of toasts and takes each from its push through countdown and exit to removal.
 * Dismissing only marks an entry as closing; a second scheduled task erases it after the exit
 * delay, so the list can hold more entries than are live. Holding stops the countdowns and stores
 * the time left, and releasing resumes them from there. Scheduled tasks find their entry by id,
 * because entries move within the vector.
 */
#include "vorn-widgets/feedback/toast.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-widgets/motion/duration.hpp"

namespace vorn_widgets::feedback {

namespace {
constexpr const char* target = "vorn_widgets::feedback::toast";
namespace log = vorn_platform::logging;

float seconds(std::chrono::nanoseconds d) { return static_cast<float>(d.count()) / 1e9f; }
}  // namespace

Toaster::Toaster(QObject* parent) : QObject(parent) {}

std::uint64_t Toaster::push(Toast toast) {
    const std::uint64_t id = next_id_++;
    log::info(target, "toast {}: {}", id, kind_debug(toast.kind));
    Entry entry;
    entry.remaining = toast.duration.value_or(std::chrono::nanoseconds(0));
    entry.toast = std::move(toast);
    entry.id = id;
    // A toast pushed during a hold gets no timer yet; `set_held(false)` starts it.
    if (!held_) start_timer(entry);
    toasts_.push_back(std::move(entry));
    std::vector<std::uint64_t> live_ids;
    for (const auto& e : toasts_)
        if (!e.closing) live_ids.push_back(e.id);
    // Each push adds one live toast, so dismissing the oldest is enough. With a limit of 3, say,
    // pushing 7 onto 4, 5 and 6 dismisses 4.
    if (live_ids.size() > live_limit) dismiss(live_ids.front());
    Q_EMIT changed();
    return id;
}

// The pointer holds only until the vector gains or loses an entry.
Toaster::Entry* Toaster::live(std::uint64_t id) {
    auto it = std::find_if(toasts_.begin(), toasts_.end(),
                           [id](const Entry& e) { return e.id == id && !e.closing; });
    return it == toasts_.end() ? nullptr : &*it;
}

// Unlike `live()`, this also finds entries that are closing.
const Toaster::Entry* Toaster::find(std::uint64_t id) const {
    auto it = std::find_if(toasts_.begin(), toasts_.end(), [id](const Entry& e) { return e.id == id; });
    return it == toasts_.end() ? nullptr : &*it;
}

void Toaster::start_timer(Entry& entry) {
    // Without a duration there is no timer, and the toast stays until it is dismissed.
    if (!entry.toast.duration) return;
    entry.started = vorn_qt::clock().now();
    ++entry.generation;
    schedule(entry, entry.remaining, false);
}

// The pending task of an entry: the auto-dismiss or the removal after the exit. A newer task (or none)
// replaces it by changing the entry's token; the old one then finds the token moved on and does nothing.
void Toaster::schedule(Entry& entry, std::chrono::nanoseconds delay, bool exit) {
    const std::uint64_t token = next_timer_++;
    entry.timer = token;
    const std::uint64_t id = entry.id;
    QPointer<Toaster> self(this);
    vorn_qt::clock().after(delay, QCoreApplication::instance(), [self, id, token, exit] {
        if (!self) {
            log::error(target, "toast {}: the toaster went first: {}", id, "its window closed");
            return;
        }
        auto it = std::find_if(self->toasts_.begin(), self->toasts_.end(),
                               [&](const Entry& e) { return e.id == id && e.timer == token; });
        if (it == self->toasts_.end()) return;
        if (!exit) return self->dismiss(id);
        std::erase_if(self->toasts_, [id](const Entry& e) { return e.id == id; });
        // An emptied list ends the hold, so the next toast starts counting at once.
        if (self->toasts_.empty()) self->held_ = false;
        Q_EMIT self->changed();
    });
}

void Toaster::dismiss(std::uint64_t id) {
    Entry* entry = live(id);
    if (!entry) {
        log::debug(target, "toast {}: already gone", id);
        return;
    }
    log::info(target, "toast {}: dismissed", id);
    entry->closing = true;
    // The new token also disarms an auto-dismiss that is still pending.
    schedule(*entry, motion::duration(exit_delay), true);
    Q_EMIT changed();
}

void Toaster::set_held(bool held) {
    if (held == held_) return;
    held_ = held;
    log::debug(target, "toasts: {}", held ? "held" : "running");
    const auto now = vorn_qt::clock().now();
    for (auto& e : toasts_) {
        if (e.closing) continue;
        if (held) {
            if (!e.started) continue;
            // With 5 s remaining and a start 2 s ago, 3 s are kept; an overdue toast is kept at
            // zero.
            e.remaining = std::max(std::chrono::nanoseconds(0), e.remaining - (now - *e.started));
            e.started.reset();
            e.timer = 0;
        } else {
            start_timer(e);
        }
    }
    Q_EMIT changed();
}

void Toaster::press(std::uint64_t id, const std::function<void()>& callback) {
    if (!live(id)) {
        log::debug(target, "toast {}: pressed while leaving", id);
        return;
    }
    // The callback may itself change the list, so `dismiss` looks the id up afresh afterwards.
    if (callback) callback();
    dismiss(id);
}

float Toaster::countdown(const Entry& entry) const {
    // A zero duration is answered here, as it would be the divisor below.
    if (!entry.toast.duration || entry.toast.duration->count() == 0) return 0.0f;
    auto left = entry.remaining;
    if (entry.started)
        left = std::max(std::chrono::nanoseconds(0), left - (vorn_qt::clock().now() - *entry.started));
    // The fraction still left: 1 s of a 4 s toast gives 0.25.
    return seconds(left) / seconds(*entry.toast.duration);
}

}  // namespace vorn_widgets::feedback
