#pragma once
// Requests that wait for the engine. Inside runLoop the engine runs a document's callbacks only from its own
// loop on the main thread, after the poll callback has returned, so a request that waits for a callback must
// not block that thread. Each request therefore runs on a stack of its own: a wait inside it gives the
// thread back to the poll callback, which returns to the engine, and a later poll callback resumes the
// request where it waited. Until `allow_pauses` (and in programs that never call it) a wait blocks the
// calling thread as usual.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

namespace vorn_lok::worker {

using Clock = std::chrono::steady_clock;

// From now on, waits inside a request pause it. Called once, before the engine's loop takes the thread.
void allow_pauses();

// Runs `request` on the request stack until it ends or pauses; true when it ended. There is one request at
// a time: none may be paused (contract violation "one request at a time").
bool start_request(std::function<void()> request);
// Runs the paused request on until it ends or pauses again; true when it ended.
bool resume_request();
bool request_paused();
// The time the paused request waits for at the latest.
Clock::time_point paused_until();

// Whether a wait of the calling code pauses its request.
bool can_pause();
// Leaves the request until the next poll callback resumes it; `until` bounds how long that poll waits.
void pause_request(Clock::time_point until);

// Waits on `cv` under `lock` until `ready` holds or the deadline passed; whether it holds. Inside a request
// the lock is released while paused and `ready` is asked again at every resume.
template <class Lock, class Ready>
bool wait_until(Lock& lock, std::condition_variable& cv, Clock::time_point deadline, Ready ready) {
    while (!ready()) {
        if (Clock::now() >= deadline) return false;
        if (can_pause()) {
            lock.unlock();
            pause_request(deadline);
            lock.lock();
        } else {
            cv.wait_until(lock, deadline);
        }
    }
    return true;
}

// Lets `pause` pass; the engine's loop runs meanwhile inside a request.
inline void sleep_for(Clock::duration pause) {
    auto until = Clock::now() + pause;
    if (!can_pause()) return std::this_thread::sleep_until(until);
    while (Clock::now() < until) pause_request(until);
}

}  // namespace vorn_lok::worker
