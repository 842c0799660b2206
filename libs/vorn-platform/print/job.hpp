#pragma once
// The two heavy steps of a print (reading the page sizes, imposing the pages) each run on a thread of their
// own, "vorn-print", never joined, and answer once through a one-shot channel; the imposed PDF then goes into
// the memory-backed job file whose descriptor the portal receives.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-platform/print/linux/settings.hpp"

namespace vorn_platform::print {

namespace detail {
template <class T>
struct Slot {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<T> value;
    bool closed = false;  // the sender is gone
    bool receiver_alive = true;
    std::function<void()> notify;  // called once, from the sender's thread, when value or close arrives;
                                   // it must only hand the news on (post an event), not block
};
}  // namespace detail

// The sending end; dropping it unsent closes the channel empty.
template <class T>
class Sender {
  public:
    explicit Sender(std::shared_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) noexcept = default;
    ~Sender() { finish(std::nullopt); }
    // False when the receiving end has been dropped; the value is then dropped too.
    bool send(T value) { return finish(std::move(value)); }

  private:
    bool finish(std::optional<T> value) {
        if (!slot_) return false;
        bool delivered;
        {
            // notify runs under the lock, so a receiver being dropped waits for it to return.
            std::lock_guard lock(slot_->mutex);
            delivered = slot_->receiver_alive;
            if (delivered) slot_->value = std::move(value);
            slot_->closed = true;
            if (delivered && slot_->notify) std::exchange(slot_->notify, nullptr)();
        }
        slot_->ready.notify_all();
        slot_.reset();
        return delivered;
    }
    std::shared_ptr<detail::Slot<T>> slot_;
};

// The receiving end; dropping it tells the sender nobody listens.
template <class T>
class Receiver {
  public:
    explicit Receiver(std::shared_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    ~Receiver() {
        if (!slot_) return;
        std::lock_guard lock(slot_->mutex);
        slot_->receiver_alive = false;
        slot_->notify = nullptr;
    }
    // Calls notify (from the sender's thread) once the answer or the close arrives; at once when it already
    // did.
    void on_ready(std::function<void()> notify) {
        std::unique_lock lock(slot_->mutex);
        if (slot_->closed) {
            lock.unlock();
            notify();
            return;
        }
        slot_->notify = std::move(notify);
    }
    // The answer, none when the channel closed empty; blocks until one of them.
    std::optional<T> wait() {
        std::unique_lock lock(slot_->mutex);
        slot_->ready.wait(lock, [&] { return slot_->closed; });
        return std::move(slot_->value);
    }

  private:
    std::shared_ptr<detail::Slot<T>> slot_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> one_shot() {
    auto slot = std::make_shared<detail::Slot<T>>();
    return {Sender<T>(slot), Receiver<T>(slot)};
}

using PageSizes = std::vector<std::pair<double, double>>;
using SizesAnswer = vorn::Result<PageSizes>;
using PdfAnswer = vorn::Result<std::vector<std::uint8_t>>;

// Starts the page-size job on the print file; the system's error when no thread can be started.
vorn::Result<Receiver<SizesAnswer>> start_page_sizes_job(std::string path);
// Starts the imposition job on the print file with the dialog's choices.
vorn::Result<Receiver<PdfAnswer>> start_imposition_job(std::string path, linux::PrintDialogSettings settings);

// An owned descriptor, closed when dropped.
class JobFile {
  public:
    JobFile() = default;
    explicit JobFile(int fd) : fd_(fd) {}
    JobFile(JobFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    JobFile& operator=(JobFile&& o) noexcept;
    ~JobFile();
    int get() const { return fd_; }
    void close();

  private:
    int fd_ = -1;
};

// The anonymous memory file "vorn-print" (close-on-exec) holding exactly the bytes, positioned at 0.
vorn::Result<JobFile> print_job_fd(std::span<const std::uint8_t> bytes);

}  // namespace vorn_platform::print
