// Requests that wait pause on a stack of their own and go on where they waited when resumed.
#include "vorn-lok/worker/resumable.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vorn_lok::worker;
using namespace std::chrono_literals;

// Pauses are a process-wide switch that nothing here turns off again, so setting it before each
// test only repeats the same store. The mutex and condition variable play the part of state that a
// waiting request shares with whoever answers it.
class Resumable : public ::testing::Test {
  protected:
    void SetUp() override { allow_pauses(); }
    std::mutex lock_;
    std::condition_variable changed_;
};

TEST_F(Resumable, AWaitPausesItsRequestWithTheLockFreeAndGoesOnWhereItWaited) {
    bool ready = false;
    std::vector<std::string> steps;
    auto deadline = Clock::now() + 60s;
    bool ended = start_request([&] {
        std::unique_lock lock(lock_);
        steps.push_back("waits");
        steps.push_back(wait_until(lock, changed_, deadline, [&] { return ready; }) ? "ready" : "late");
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(request_paused());
    EXPECT_EQ(paused_until(), deadline);
    // The poll's side: no request runs here, and the request's lock is free for whoever calls back.
    EXPECT_FALSE(can_pause());
    EXPECT_TRUE(std::unique_lock(lock_, std::try_to_lock).owns_lock());

    // `ready` is still false, so the resumed loop in `wait_until` asks it once and pauses again.
    // `steps` keeps its one entry, which shows that the body went on and did not start over.
    EXPECT_FALSE(resume_request());
    EXPECT_EQ(steps, std::vector<std::string>{"waits"});
    {
        std::lock_guard lock(lock_);
        // No notification is needed: a paused wait does not sleep on `changed_` but asks `ready`
        // again at the next resume.
        ready = true;
    }
    EXPECT_TRUE(resume_request());
    EXPECT_FALSE(request_paused());
    EXPECT_EQ(steps, (std::vector<std::string>{"waits", "ready"}));
}

TEST_F(Resumable, AWaitResumedAfterItsDeadlineEndsUnanswered) {
    std::optional<bool> held;
    ASSERT_FALSE(start_request([&] {
        std::unique_lock lock(lock_);
        held = wait_until(lock, changed_, Clock::now() + 20ms, [] { return false; });
    }));
    // Past the deadline the resumed loop gives up and returns false. The optional tells that
    // answer from a wait that never returned.
    std::this_thread::sleep_until(paused_until());
    EXPECT_TRUE(resume_request());
    EXPECT_EQ(held, false);
}

TEST_F(Resumable, APauseLastsItsTimeHoweverOftenTheRequestIsResumed) {
    auto start = Clock::now();
    ASSERT_FALSE(start_request([] { sleep_for(30ms); }));
    // Resumed at once, `sleep_for` finds its 30 ms not over and pauses again for the same end
    // time.
    EXPECT_FALSE(resume_request());
    std::this_thread::sleep_until(paused_until());
    EXPECT_TRUE(resume_request());
    EXPECT_GE(Clock::now() - start, 30ms);
}

TEST_F(Resumable, OnlyTheRequestsOwnThreadPausesOtherWaitsBlock) {
    std::optional<bool> request_pauses, other_thread_pauses;
    EXPECT_TRUE(start_request([&] {
        request_pauses = can_pause();
        // The inside flag is thread-local, so a thread started by the request does not count as
        // inside it.
        std::thread([&] { other_thread_pauses = can_pause(); }).join();
    }));
    EXPECT_EQ(request_pauses, true);
    EXPECT_EQ(other_thread_pauses, false);

    // Outside a request a wait is an ordinary one: another thread's answer ends it.
    bool ready = false;
    std::thread answer([&] {
        std::this_thread::sleep_for(20ms);
        std::lock_guard lock(lock_);
        ready = true;
        changed_.notify_all();
    });
    std::unique_lock lock(lock_);
    EXPECT_TRUE(wait_until(lock, changed_, Clock::now() + 60s, [&] { return ready; }));
    lock.unlock();
    answer.join();
}

TEST(ResumableDeath, ASecondRequestWhileOneIsPausedStops) {
    // The statement runs in a child process, so the request left paused there cannot block the
    // other tests.
    EXPECT_DEATH(
        {
            allow_pauses();
            (void)start_request([] { sleep_for(1h); });
            (void)start_request([] {});
        },
        "one request at a time");
}

}  // namespace
