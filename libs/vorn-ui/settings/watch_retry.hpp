#pragma once
// The pause of a watcher thread whose poll or read keeps failing, so that a lasting fault neither spins the
// thread nor floods the UI thread: 100 ms after the first failure, doubled after each further one up to 10 s,
// and back to the start after a good read. The pause ends early when the watch is stopped.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace vorn_ui::settings {

namespace testing {
// The watcher threads' next this many polls fail (ENOMEM) instead of waiting.
extern std::atomic<int> poll_failures;
}  // namespace testing

// A watcher thread's wait for its inotify descriptor and its stop descriptor: poll(2), or a test's failure.
inline int wait_for_events(pollfd (&fds)[2]) {
    if (testing::poll_failures.load() > 0) {
        --testing::poll_failures;
        errno = ENOMEM;
        return -1;
    }
    return ::poll(fds, 2, -1);
}

class WatchRetry {
  public:
    static constexpr std::chrono::milliseconds kFirst{100};
    static constexpr std::chrono::milliseconds kLongest{10'000};

    // The pause before the next try after one more failure.
    std::chrono::milliseconds next() {
        pause_ = pause_.count() == 0 ? kFirst : std::min(pause_ * 2, kLongest);
        return pause_;
    }
    void succeeded() { pause_ = std::chrono::milliseconds{0}; }

    // Waits out the pause for one more failure on `stop_fd`; whether the watch was stopped meanwhile.
    bool pause_until_stopped(int stop_fd) {
        const auto until = std::chrono::steady_clock::now() + next();
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd stop{stop_fd, POLLIN, 0};
            const int n = ::poll(&stop, 1, static_cast<int>(left.count()));
            if (n > 0) return true;
            if (n == 0) return false;
            if (errno != EINTR) {  // the stop cannot be watched either: pause all the same
                std::this_thread::sleep_for(left);
                return false;
            }
        }
    }

  private:
    std::chrono::milliseconds pause_{0};
};

}  // namespace vorn_ui::settings
