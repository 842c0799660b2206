#pragma once
// Waiting on a condition with a deadline, for tests that watch another process (its log, its window):
// the condition is polled every 20 ms, never slept on blindly.
//
//   ASSERT_TRUE(vorn_test_support::wait_for([&] { return logged("window open"); }, 15s));
#include <chrono>
#include <functional>
#include <thread>

namespace vorn_test_support {

// True once `done` holds; false when the deadline passed first.
inline bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace vorn_test_support
