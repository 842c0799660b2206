/*
 * Turns inotify events about the shared file's folder into re-reads of that file. The watcher
 * thread blocks in poll, filters what it reads and posts at most one queued `signal` per batch to
 * the Watch's own thread. There `signal` and `reload` step through Idle, Waiting and Reading, so
 * `state_` and `pending_` need no lock. The file is read on the store's writer thread, and the
 * result is applied back on the Watch's thread before the state returns to Idle.
 */
#include "vorn-ui/settings/watch.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/clock.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-ui/settings/mod.hpp"
#include "vorn-ui/settings/watch_retry.hpp"

namespace fs = std::filesystem;

namespace vorn_ui::settings {

namespace {

constexpr std::string_view kWatchTarget = "vorn_ui::settings";

}  // namespace

namespace testing {
std::atomic<int> poll_failures{0};
}  // namespace testing

bool signals_reload(std::uint32_t mask, std::string_view name, std::string_view watched) {
    constexpr std::uint32_t kAccess = IN_ACCESS | IN_OPEN | IN_CLOSE_NOWRITE;
    // Reading a file raises just the kinds in `kAccess`, so counting them would let a reload
    // trigger the next one. IN_ALL_EVENTS drops flag bits: IN_OPEN | IN_ISDIR gives 0,
    // IN_CLOSE_WRITE stays set.
    const bool counts = (mask & ~kAccess & IN_ALL_EVENTS) != 0;
    return counts && name == watched;
}

vorn::Result<std::unique_ptr<Watch>> Watch::start(const fs::path& shared_file) {
    const fs::path folder = shared_file.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return vorn::fail(vorn::Error::from_errno(ec.value(), folder.string()));
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return vorn::fail_errno(errno);
    // The folder is watched, not the file: a watch follows an inode, so it would miss a file
    // replaced by rename or not yet created.
    if (::inotify_add_watch(fd, folder.c_str(), IN_ALL_EVENTS | IN_ONLYDIR) < 0) {
        int code = errno;
        ::close(fd);
        return vorn::fail(vorn::Error::from_errno(code, folder.string()));
    }
    int stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop < 0) {
        int code = errno;
        ::close(fd);
        return vorn::fail_errno(code);
    }
    return std::unique_ptr<Watch>(new Watch(shared_file, fd, stop));
}

Watch::Watch(fs::path shared_file, int inotify_fd, int stop_fd)
    : shared_file_(std::move(shared_file)), inotify_fd_(inotify_fd), stop_fd_(stop_fd) {
    thread_ = std::thread([this] { run(); });
}

Watch::~Watch() {
    std::uint64_t one = 1;
    (void)!::write(stop_fd_, &one, sizeof one);
    // Joined before the descriptors close, so the thread cannot poll a number that is closed or
    // reused. Nothing reads the eventfd, so it stays readable for whichever poll comes next.
    thread_.join();
    ::close(inotify_fd_);
    ::close(stop_fd_);
}

void Watch::run() {
    const std::string watched = shared_file_.filename().string();
    alignas(inotify_event) char buf[64 * 1024];
    WatchRetry retry;
    // A failure is logged and watching goes on after a pause.
    auto failed = [&](int code) {
        vorn_platform::logging::warn(kWatchTarget, "settings: watching failed: {}",
                                     vorn::Error::from_errno(code).message);
        return retry.pause_until_stopped(stop_fd_);
    };
    for (;;) {
        pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        if (wait_for_events(fds) < 0) {
            if (errno == EINTR) continue;
            if (failed(errno)) return;
            continue;
        }
        if (fds[1].revents) return;
        ssize_t n = ::read(inotify_fd_, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            if (failed(errno)) return;
            continue;
        }
        // Only a good read resets the pause. A poll that succeeds before a failing read leaves it
        // growing.
        retry.succeeded();
        bool wanted = false;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            // Advanced before the checks, so that each `continue` below moves on to the next
            // record.
            p += sizeof(inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                // Events were lost, a change of the file among them perhaps: read it once more.
                vorn_platform::logging::warn(kWatchTarget,
                                             "settings: watching failed: the event queue overflowed");
                wanted = true;
                continue;
            }
            if (ev->mask & IN_IGNORED) {
                vorn_platform::logging::warn(kWatchTarget,
                                             "settings: watching failed: the folder is no longer watched");
                continue;
            }
            // `len` counts the padding NULs too, hence strnlen. An event about the folder itself
            // has no name and matches no file name.
            std::string_view name = ev->len ? std::string_view(ev->name, ::strnlen(ev->name, ev->len)) : "";
            if (signals_reload(ev->mask, name, watched)) wanted = true;
        }
        if (wanted)
            QMetaObject::invokeMethod(
                this, [this] { signal(); }, Qt::QueuedConnection);
    }
}

// Signals at 0, 40 and 120 ms give one read at 150 ms. One that comes during the read may be newer
// than what was read, so it is remembered; several such signals still cost one more read.
void Watch::signal() {
    switch (state_) {
        case State::Idle:
            state_ = State::Waiting;
            vorn_qt::clock().after(kReloadQuiet, this, [this] { reload(); });
            break;
        case State::Waiting:  // taken together with the one that started the wait
            break;
        case State::Reading:
            pending_ = true;
            break;
    }
}

void Watch::reload() {
    state_ = State::Reading;
    vorn_qt::spawn(store().writer(), [] { return load_shared_settings(); })
        .then(
            this,
            [](Watch* w, std::pair<SharedSettings, std::optional<SettingsNotice>> read) {
                settings_changed_on_disk(std::move(read.first), std::move(read.second));
                // Idle must be set before `signal` is called again: in Reading it would only set
                // `pending_`, and no further read would start.
                w->state_ = State::Idle;
                if (w->pending_) {
                    w->pending_ = false;
                    w->signal();
                }
            },
            [] {});
}

}  // namespace vorn_ui::settings
