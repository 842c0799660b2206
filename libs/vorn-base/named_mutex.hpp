#pragma once
// A mutex that carries its name ("the worker lock"). A holder that leaves by an exception poisons it; the next
// lock then stops the program with the lock's name, as a poisoned lock is fatal everywhere.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>

#include "vorn-base/contract.hpp"

namespace vorn {

class NamedMutex {
public:
    explicit NamedMutex(std::string name) : name_(std::move(name)) {}
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    class Guard {
    public:
        explicit Guard(NamedMutex& m) : m_(&m), lock_(m.mutex_), uncaught_(std::uncaught_exceptions()) {
            m.check();
        }
        Guard(Guard&& o) noexcept = default;
        ~Guard() {
            if (lock_.owns_lock() && std::uncaught_exceptions() > uncaught_) m_->poisoned_.store(true);
        }
        // For waiting on a condition variable under this lock.
        std::unique_lock<std::mutex>& native() { return lock_; }
        void wait(std::condition_variable& cv) {
            cv.wait(lock_);
            m_->check();
        }
        template <class Pred>
        void wait(std::condition_variable& cv, Pred pred) {
            cv.wait(lock_, pred);
            m_->check();
        }
        template <class Deadline, class Pred>
        bool wait_until(std::condition_variable& cv, Deadline d, Pred pred) {
            bool ok = cv.wait_until(lock_, d, pred);
            m_->check();
            return ok;
        }

    private:
        NamedMutex* m_;
        std::unique_lock<std::mutex> lock_;
        int uncaught_;
    };

    [[nodiscard]] Guard lock() { return Guard(*this); }
    const std::string& name() const { return name_; }
    bool poisoned() const { return poisoned_.load(); }
    // Marks the lock poisoned, as a holder that failed mid-update does.
    void poison() { poisoned_.store(true); }

private:
    void check() const {
        if (poisoned_.load()) contract_stop(name_ + " was poisoned");
    }

    std::string name_;
    std::mutex mutex_;
    std::atomic<bool> poisoned_{false};
};

// A value guarded by a named mutex.
template <class T>
class Guarded {
public:
    template <class... A>
    explicit Guarded(std::string name, A&&... a) : mutex_(std::move(name)), value_(std::forward<A>(a)...) {}

    template <class F>
    decltype(auto) with(F&& f) {
        auto g = mutex_.lock();
        return f(value_);
    }
    NamedMutex& mutex() { return mutex_; }
    T& unguarded() { return value_; }

private:
    NamedMutex mutex_;
    T value_;
};

}  // namespace vorn
