// Test helper: a start of an app that takes the instance lock. Holding it, it runs the door and prints
// "holding <pid>", then "opened <path>" for every handed-over path and "list <n>" per hand-over, until its
// standard input closes. Handing over, it exits 0 without output; a failure goes to stderr with status 1.
// VORN_TEST_HOLDER=quitting makes the app refuse every hand-over; VORN_TEST_HOLDER=stuck never answers the
// door.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "vorn-platform/instance/lock.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform;

namespace {

std::set<int> open_fds() {
    std::set<int> fds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
        fds.insert(std::atoi(entry.path().filename().c_str()));
    // The listing's own descriptor is closed again by now.
    std::erase_if(fds, [](int fd) { return ::fcntl(fd, F_GETFD) < 0; });
    return fds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::set<int> inherited = open_fds();
    std::vector<fs::path> files(argv + 1, argv + argc);
    auto started = instance::take_instance_lock(vorn::AppKind::Doc, files);
    if (!started) {
        std::fprintf(stderr, "%s\n", started.error().message.c_str());
        return 1;
    }
    if (std::holds_alternative<instance::HandedOver>(*started)) return 0;
    auto& lock = std::get<instance::InstanceLock>(*started);
    (void)logging::init_stderr_logger();

    // Every descriptor this start opened (lock file, door socket) must be closed on exec.
    for (int fd : open_fds()) {
        int flags = ::fcntl(fd, F_GETFD);
        if (!inherited.contains(fd) && flags >= 0 && !(flags & FD_CLOEXEC)) std::printf("leak %d\n", fd);
    }

    const char* mode = std::getenv("VORN_TEST_HOLDER");
    const bool quitting = mode && std::strcmp(mode, "quitting") == 0;
    if (mode && std::strcmp(mode, "stuck") == 0) {
        // The door is open but nobody answers it: callers wait in the listener's backlog.
        std::printf("holding %d\n", static_cast<int>(::getpid()));
        std::fflush(stdout);
        char buf[64];
        while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
        }
        return 0;
    }
    // Callers are served on threads of their own: each one's lines stay together.
    std::mutex output;
    auto sink = [&](std::vector<fs::path> paths) {
        if (quitting) return false;
        std::lock_guard g(output);
        for (const auto& p : paths) std::printf("opened %s\n", p.c_str());
        std::printf("list %zu\n", paths.size());
        std::fflush(stdout);
        return true;
    };
    if (auto listening = instance::door::start_door_listener(std::move(lock.door), sink); !listening) {
        std::fprintf(stderr, "%s\n", listening.error().message.c_str());
        return 1;
    }
    std::printf("holding %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);

    char buf[64];
    while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
    }
    std::_Exit(0);
}
