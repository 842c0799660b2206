#pragma once
// Running the event loop of a window-side benchmark until its condition holds, asleep between events: a
// loop that spins (processEvents with a time limit ignores WaitForMoreEvents) takes a processor from the
// worker it waits for, and the figure then measures the spin.
#include <QCoreApplication>
#include <QTimer>

#include <chrono>

namespace vorn_bench {

// False when `limit` passed first; a timer wakes the loop for the deadline.
template <class F>
bool run_until(F done, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace vorn_bench
