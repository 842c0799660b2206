#pragma once
// The toasts of one window: short notices that dismiss themselves after their duration of shown time,
// pause while the pointer rests on the stack, and may carry an action or an undo button. At most four are
// live after a push; a fifth dismisses the oldest live one. A dismissed toast plays its 200 ms exit and is
// removed.
//
//     auto id = toaster->push({.duration = 5s, .message = tr(...), .kind = MessageKind::Danger});
//     new ToastViewport("doc-toasts", toaster, window);   // draws them in the window's corner
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "vorn-widgets/feedback/message_kind.hpp"

namespace vorn_widgets::feedback {

struct ToastAction {
    QString label;
    std::function<void()> handler;
};

struct Toast {
    // Shown time before it dismisses itself; none: it stays until closed.
    std::optional<std::chrono::nanoseconds> duration;
    QString message;
    std::optional<QString> detail;
    std::optional<ToastAction> action;
    // Adds the "Undo" button and, with a duration, the countdown bar.
    std::function<void()> undo;
    std::optional<MessageKind> kind;
};

class Toaster : public QObject {
    Q_OBJECT
  public:
    struct Entry {
        std::chrono::nanoseconds remaining{0};  // shown time still to run
        Toast toast;
        std::optional<std::chrono::nanoseconds> started;  // when the running timer began
        std::uint64_t id = 0;
        std::uint64_t generation = 0;  // timer runs started so far
        bool closing = false;
        std::uint64_t timer = 0;  // the pending task's token; 0: none
    };

    explicit Toaster(QObject* parent = nullptr);

    // Adds a toast and answers its id (0 for the first).
    std::uint64_t push(Toast toast);
    // Starts the exit of a live toast.
    void dismiss(std::uint64_t id);
    // Pauses (true) or resumes every auto-dismiss timer.
    void set_held(bool held);
    // A toast button: runs `callback` (undo, action, or none for close) and dismisses, once per live toast.
    void press(std::uint64_t id, const std::function<void()>& callback);

    const std::vector<Entry>& toasts() const { return toasts_; }
    const Entry* find(std::uint64_t id) const;
    bool held() const { return held_; }
    // The countdown bar's fraction now: remaining / duration, less the time run since the timer started.
    float countdown(const Entry& entry) const;

    static constexpr std::size_t live_limit = 4;
    static constexpr std::chrono::milliseconds exit_delay{200};

  Q_SIGNALS:
    void changed();

  private:
    Entry* live(std::uint64_t id);
    void start_timer(Entry& entry);
    void schedule(Entry& entry, std::chrono::nanoseconds delay, bool exit);

    std::vector<Entry> toasts_;
    std::uint64_t next_id_ = 0;
    std::uint64_t next_timer_ = 1;
    bool held_ = false;
};

}  // namespace vorn_widgets::feedback
