#pragma once
// Helpers of the storage tests: a private folder, whole-file reads and writes, logged lines.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_files::testing {

// A fresh folder removed with the scope.
class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/vorn-files-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

  private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

inline unsigned mode_of(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Whether a record with this target and message was logged since the last clear.
inline bool logged(std::string_view target, std::string_view message) {
    for (const auto& r : vorn_platform::logging::capture_log::records())
        if (r.target == target && r.message == message) return true;
    return false;
}

inline bool logged_prefix(std::string_view target, std::string_view prefix) {
    for (const auto& r : vorn_platform::logging::capture_log::records())
        if (r.target == target && r.message.starts_with(prefix)) return true;
    return false;
}

// The descriptors of this process open on files under folder that would survive an exec.
inline std::vector<std::string> inheritable_fds_under(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        auto target = std::filesystem::read_symlink(e.path(), ec);
        if (ec || !target.string().starts_with(folder.string())) continue;
        int fd = std::stoi(e.path().filename().string());
        int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) found.push_back(target.string());
    }
    return found;
}

// Runs body in a forked child; its wait status.
template <class F>
int run_in_child(F body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace vorn_files::testing
