#include "vorn-platform/instance/lock.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <fmt/format.h>

#include "vorn-platform/env.hpp"

namespace fs = std::filesystem;

namespace vorn_platform::instance {

namespace {

constexpr auto kHandOverLimit = std::chrono::seconds(10);

// The descriptor that carries this process's lock; never closed, so the lock lasts until the process ends.
std::atomic<int> holder_slot{-1};

flock whole_file_write_lock() {
    flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

}  // namespace

vorn::Result<std::optional<pid_t>> lock_holder(const fs::path& lock_file) {
    int fd = ::open(lock_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return vorn::fail_errno(errno);
    flock query = whole_file_write_lock();
    int rc = ::fcntl(fd, F_GETLK, &query);
    int code = errno;
    ::close(fd);
    if (rc != 0) return vorn::fail_errno(code);
    if (query.l_type == F_UNLCK) return std::optional<pid_t>();
    return std::optional<pid_t>(query.l_pid);
}

vorn::Result<InstanceStart> take_instance_lock_in(vorn::AppKind app, const fs::path& app_folder,
                                                  const std::vector<fs::path>& files) {
    // A record lock belongs to the process, and closing any descriptor of the file drops it: a second take
    // must not open (and close) the lock file at all.
    if (holder_slot.load() >= 0)
        return vorn::fail(vorn::ErrorKind::Other, "this process took its instance lock twice");
    std::error_code ec;
    fs::create_directories(app_folder, ec);
    if (ec) return vorn::fail_errno(ec.value());
    const fs::path lock_path = app_folder / kLockFile;
    int fd = ::open(lock_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return vorn::fail_errno(errno);

    std::optional<pid_t> busy_with;
    for (;;) {
        flock lock = whole_file_write_lock();
        if (::fcntl(fd, F_SETLK, &lock) == 0) break;
        int code = errno;
        if (code != EAGAIN && code != EACCES) {
            ::close(fd);
            return vorn::fail_errno(code);
        }
        flock query = whole_file_write_lock();
        if (::fcntl(fd, F_GETLK, &query) != 0) {
            code = errno;
            ::close(fd);
            return vorn::fail_errno(code);
        }
        if (query.l_type == F_UNLCK) continue;  // the holder let go in between
        busy_with = query.l_pid;
        break;
    }

    if (busy_with) {
        ::close(fd);
        vorn::Error busy(vorn::ErrorKind::AlreadyExists,
                         fmt::format("{} is already running ({})", vorn::display_name(app),
                                     fmt::format("process {}", *busy_with)));
        auto handed = door::hand_over(app_folder, files, kHandOverLimit);
        if (!handed)
            return vorn::fail(handed.error().kind, fmt::format("{} and did not take the files: {}",
                                                               busy.message, handed.error().message));
        return InstanceStart(HandedOver{});
    }

    int empty = -1;
    if (!holder_slot.compare_exchange_strong(empty, fd)) {
        // Another thread filled the slot meanwhile; closing fd would drop that take's lock, so it stays open.
        return vorn::fail(vorn::ErrorKind::Other, "this process took its instance lock twice");
    }
    auto opened = door::open_door(app_folder);
    if (!opened) return vorn::fail(opened.error());
    return InstanceStart(InstanceLock{std::move(*opened)});
}

vorn::Result<InstanceStart> take_instance_lock(vorn::AppKind app, const std::vector<fs::path>& files) {
    auto folder = env::app_data_dir(app);
    if (!folder) return vorn::fail(vorn::ErrorKind::Other, folder.error().message);
    return take_instance_lock_in(app, *folder, files);
}

}  // namespace vorn_platform::instance
