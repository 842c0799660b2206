#pragma once
// The suite's sibling apps (found beside this program, started detached) and the desktop's default handler
// for output files; also the one way the platform services run a program that answers a question.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"

namespace vorn_platform::apps {

// A program run to its end: its exit status in the wait status form, and its output as text (invalid UTF-8
// replaced) with white space trimmed at both ends.
struct Finished {
    int wait_status = 0;
    std::string out;
    std::string err;
    bool succeeded() const;
    // The status in its usual form: "exit status: 4" or "signal: 9 (SIGKILL)".
    std::string status_text() const;
};

// Runs the program (looked up on PATH when it has no slash) with the arguments and no input, captures both
// output streams and waits for it; a start failure is the system error.
vorn::Result<Finished> run_to_end(const std::string& program, const std::vector<std::string>& args);

// The executable's file name for an app kind ("vorn-table").
std::string executable_name(vorn::AppKind kind);

// The sibling's executable beside, or in the usual install layouts around, this program; none when no
// candidate is a regular file; a failure when the running executable cannot be determined.
vorn::Result<std::optional<std::filesystem::path>> locate_app(vorn::AppKind kind);
// locate_app_from with the running executable given (locate_app reads /proc/self/exe).
std::optional<std::filesystem::path> locate_app_from(const std::filesystem::path& executable,
                                                     vorn::AppKind kind);

bool app_installed(vorn::AppKind kind);

// Starts the sibling with the arguments and standard streams inherited; returns once it started. Its exit
// is reaped in the background, so a finished sibling leaves no zombie.
vorn::Status launch_sibling_app(vorn::AppKind kind, const std::vector<std::string>& args);
// The start itself, for an executable already found; gives the new process's id.
vorn::Result<pid_t> start_detached(const std::filesystem::path& executable,
                                   const std::vector<std::string>& args);

// Hands an output file to the desktop's default handler (`xdg-open`) and waits for it to end.
vorn::Status open_with_system(const std::filesystem::path& path);

// The Git program the user configured: its "--version" text and (major, minor).
struct GitVersion {
    std::string text;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
};
inline constexpr std::uint32_t kMinGitMajor = 2;
inline constexpr std::uint32_t kMinGitMinor = 40;

vorn::Result<GitVersion> probe_git(const std::string& program);
// probe_git, failing when the version is older than 2.40; gives the version text.
vorn::Result<std::string> check_git_version(const std::string& program);

}  // namespace vorn_platform::apps
