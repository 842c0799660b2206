// Installer mode: the process that the quitting app starts to install a downloaded release once it has gone.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "vorn-platform/env.hpp"
#include "vorn-ui/updates/updates.hpp"

namespace fs = std::filesystem;

namespace vorn_ui::updates {

namespace {

void say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// 1 to 2147483647 in decimal, an optional "+" in front.
std::optional<pid_t> process_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // Ten digits are enough for 2147483647 and keep n at 9999999999 or below, so the sum cannot
    // overflow before the range check. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return std::nullopt;
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    // Zero must not pass: kill() takes it as the caller's own process group, so the wait would
    // never end.
    if (n < 1 || n > 2147483647) return std::nullopt;
    return static_cast<pid_t>(n);
}

// Polls until signal 0 can no longer reach the process.
void wait_for_exit(pid_t pid) {
    while (::kill(pid, 0) == 0 || errno == EPERM) std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

}  // namespace

// Replaces an earlier note, so the file holds the latest failure alone. Flushing before the check
// brings a full disk to light here instead of in the destructor, where it would be lost.
vorn::Status write_failure_note(std::string_view error, const fs::path& app_folder) {
    const fs::path folder = app_folder / "updates";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return vorn::fail(vorn::Error::from_errno(ec.value(), "cannot create " + folder.string()));
    const fs::path note = folder / "failed.txt";
    std::ofstream out(note, std::ios::binary | std::ios::trunc);
    out << error;
    out.flush();
    if (!out)
        return vorn::fail(vorn::Error::from_errno(errno ? errno : EIO, "cannot write " + note.string()));
    return {};
}

// The first value says whether the arguments asked for installer mode; if false, the caller starts
// as usual. The second is the exit code: 0 for installed and reopened, 1 when either failed, 2 for
// a bad process number.
std::pair<bool, int> run_update_installer(vorn::AppKind kind, int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[1], "--vorn-install-update") != 0) return {false, 0};
    const fs::path downloaded = argv[2], app = argv[3];
    auto pid = process_number(argv[4]);
    if (!pid) {
        say("update: " + std::string(argv[4]) + " is not a process number");
        return {true, 2};
    }
    // The running app must be gone before its files are replaced.
    wait_for_exit(*pid);
    auto installed = vorn_platform::update::install_update(downloaded, app);
    if (!installed) {
        say("update: the install failed: " + installed.error().message);
        auto folder = vorn_platform::env::app_data_dir(kind);
        auto noted = folder ? write_failure_note(installed.error().message, *folder)
                            : vorn::Status(vorn::fail(folder.error()));
        if (!noted) say("update: the failure note was not written: " + noted.error().message);
    }
    // Tried after a failed install too, so the user gets an app back either way.
    if (auto reopened = vorn_platform::update::reopen_after_update(app); !reopened) {
        say("update: the app did not reopen: " + reopened.error().message);
        return {true, 1};
    }
    return {true, installed ? 0 : 1};
}

}  // namespace vorn_ui::updates
