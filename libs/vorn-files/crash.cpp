#include "vorn-files/crash.hpp"

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <sstream>

#include "vorn-files/save.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/storage.hpp"

namespace fs = std::filesystem;

namespace vorn_files::crash {

namespace {
constexpr std::string_view kTarget = "vorn_files::recovery";
}

vorn::Status write_file_atomically(const fs::path& path, std::string_view bytes) {
    fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    auto temp = vorn_platform::storage::temp_file_in(folder, ".tmp", "", 6, 0600);
    if (!temp) return vorn::fail(temp.error());
    if (auto w = temp->write_all(bytes); !w) return w;
    if (auto s = save::sync_fd(temp->fd()); !s) return s;
    return temp->persist(path);
}

vorn::Result<fs::path> write_session_lock(const fs::path& folder, pid_t pid) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return vorn::fail_errno(ec.value());
    fs::path path = folder / "session.lock";
    if (auto w = write_file_atomically(path, "open " + std::to_string(pid)); !w) return vorn::fail(w.error());
    return path;
}

vorn::Status remove_session_lock(fs::path path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return vorn::fail_errno(errno);
    return {};
}

bool process_alive(std::int32_t pid) {
    if (pid < 0) return false;
    if (::kill(pid, 0) == 0) return true;
    return errno == EPERM;
}

vorn::Result<LastRun> check_last_run(const fs::path& folder) {
    auto text = save::read_file_bytes(folder / "session.lock");
    if (!text) {
        if (text.error().kind == vorn::ErrorKind::NotFound) return LastRun::Clean;
        return vorn::fail(text.error());
    }
    std::istringstream words(*text);
    std::string first, second;
    words >> first >> second;
    if (first == "discarded") return LastRun::Discarded;
    std::uint32_t pid = 0;
    auto [end, ec] = std::from_chars(second.data(), second.data() + second.size(), pid);
    if (first != "open" || second.empty() || ec != std::errc() || end != second.data() + second.size()) {
        vorn_platform::logging::warn(kTarget, "recovery: the session lock is unreadable; treated as a crash");
        return LastRun::Crashed;
    }
    if (pid <= INT32_MAX && process_alive(static_cast<std::int32_t>(pid)))
        vorn_platform::logging::info(kTarget,
                                     "recovery: process {} of the session lock is another program now", pid);
    return LastRun::Crashed;
}

}  // namespace vorn_files::crash
