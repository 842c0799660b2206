#pragma once
// Helpers of the storage tests: a private folder, whole-file reads and writes, logged lines.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/child.hpp"
#include "support/files.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_files::testing {

using vorn_test_support::read_file;
using vorn_test_support::run_in_child;
using vorn_test_support::TempDir;
using vorn_test_support::write_file;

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

}  // namespace vorn_files::testing
