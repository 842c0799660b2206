/*
 * Runs other programs in two ways. Programs that answer a question go through run_to_end, which
 * collects both output streams and the wait status; the Git probe and the desktop's file handler
 * build on it. Sibling apps are looked up in folders relative to this executable and started
 * without waiting for them. Failures come back as results: a program that cannot start gives the
 * system error, while one that ran and failed still gives a Finished whose status the caller must
 * check.
 */
#include "vorn-platform/apps.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "vorn-ipc/io.hpp"
#include "vorn-ipc/utf8.hpp"
#include "vorn-platform/logging/logging.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace vorn_platform::apps {

namespace {

constexpr std::string_view kTarget = "vorn_platform::apps";

// The array points into the caller's strings, so program and args must stay alive and unchanged
// until the spawn call returns. The null at the end marks where the list stops.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// None at the root, whose parent_path is the root itself. For "/vorn-doc" the first call gives "/"
// and the next gives none, which ends the climb in locate_app_from.
std::optional<fs::path> parent_of(const fs::path& p) {
    if (!p.has_relative_path()) return std::nullopt;
    return p.parent_path();
}

std::string trim(std::string_view text) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    size_t b = 0, e = text.size();
    while (b < e && space(text[b])) ++b;
    while (e > b && space(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

}  // namespace

// The exit code has meaning only after a normal exit, so WIFEXITED comes first; a program killed
// by a signal has not succeeded.
bool Finished::succeeded() const { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0; }

std::string Finished::status_text() const {
    if (WIFEXITED(wait_status)) return "exit status: " + std::to_string(WEXITSTATUS(wait_status));
    if (WIFSIGNALED(wait_status)) {
        int sig = WTERMSIG(wait_status);
        // Gives the name without its SIG prefix, "KILL" for 9, and null for a number it does not
        // know; then the text holds the number alone.
        const char* abbrev = sigabbrev_np(sig);
        std::string text = "signal: " + std::to_string(sig);
        if (abbrev) text += std::string(" (SIG") + abbrev + ")";
        if (WCOREDUMP(wait_status)) text += " (core dumped)";
        return text;
    }
    return "unrecognised wait status: " + std::to_string(wait_status);
}

vorn::Result<Finished> run_to_end(const std::string& program, const std::vector<std::string>& args) {
    vorn_ipc::Pipe out, err;
    for (vorn_ipc::Pipe* p : {&out, &err})
        if (auto opened = p->open(); !opened) return vorn::fail(opened.error());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads end of file at once instead of waiting for input on this program's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    auto argv = argv_of(program, args);
    pid_t pid = 0;
    // The spawn functions return the error number and do not report it through errno, hence
    // fail_errno(rc).
    int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return vorn::fail_errno(rc);
    // As long as this process holds a write end, reading that pipe cannot reach end of file, and
    // the loop below would not finish.
    out.close_write();
    err.close_write();

    std::string bytes[2];
    // Both pipes are watched together. Reading one to its end first could leave the child blocked
    // on the other once that is full, with neither side moving on.
    pollfd polls[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    int open_streams = 2;
    while (open_streams > 0) {
        if (::poll(polls, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A finished stream has fd -1, which poll skips. A closed pipe reports a hang-up in
            // revents even though just POLLIN was requested, so the read below gets to see its
            // end.
            if (polls[i].fd < 0 || polls[i].revents == 0) continue;
            char buf[4096];
            ssize_t n = ::read(polls[i].fd, buf, sizeof buf);
            if (n > 0) {
                bytes[i].append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // End of file or a real read error retires the stream; an interrupted read keeps
                // it for the next round.
                polls[i].fd = -1;
                --open_streams;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return Finished{status, trim(vorn_ipc::utf8_lossy(bytes[0])), trim(vorn_ipc::utf8_lossy(bytes[1]))};
}

std::string executable_name(vorn::AppKind kind) { return std::string(vorn::folder_name(kind)); }

// The order of the candidates decides when several exist. For /p/vorn-doc/bin/vorn-doc the folder
// beside is /p/vorn-doc/bin, p1 is /p/vorn-doc, p2 is /p and p3 is the root, so the last candidate
// for the table app is /p/vorn-table/bin/vorn-table.
std::optional<fs::path> locate_app_from(const fs::path& executable, vorn::AppKind kind) {
    const std::string exe = executable_name(kind);
    const std::string display(vorn::display_name(kind));
    std::vector<fs::path> candidates;
    if (auto d = parent_of(executable)) {
        candidates.push_back(*d / exe);
        auto p1 = parent_of(*d);
        auto p2 = p1 ? parent_of(*p1) : std::nullopt;
        auto p3 = p2 ? parent_of(*p2) : std::nullopt;
        // From <bundles>/VornDoc.app/Contents/MacOS the third parent is <bundles>, where the other
        // .app folders lie.
        if (p3) candidates.push_back(*p3 / (display + ".app") / "Contents" / "MacOS" / exe);
        if (p1) candidates.push_back(*p1 / display / exe);
        if (p2) candidates.push_back(*p2 / exe / "bin" / exe);
    }
    for (const auto& c : candidates) {
        // With an error code given, a path that cannot be examined counts as no match instead of
        // throwing.
        std::error_code ec;
        if (fs::is_regular_file(c, ec)) return c;
    }
    return std::nullopt;
}

vorn::Result<std::optional<fs::path>> locate_app(vorn::AppKind kind) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return vorn::fail_errno(ec.value());
    return locate_app_from(self, kind);
}

bool app_installed(vorn::AppKind kind) {
    auto found = locate_app(kind);
    // A failure to find this program's own executable also reads as not installed.
    return found && found->has_value();
}

vorn::Result<pid_t> start_detached(const fs::path& executable, const std::vector<std::string>& args) {
    // Kept in a local because argv points into it. The path is used as it stands, without a search
    // on PATH.
    const std::string program = executable.string();
    auto argv = argv_of(program, args);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return vorn::fail_errno(rc);
    // Nobody waits for a sibling; this thread reaps it so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

vorn::Status launch_sibling_app(vorn::AppKind kind, const std::vector<std::string>& args) {
    auto found = locate_app(kind);
    if (!found) return vorn::fail(found.error());
    if (!found->has_value())
        return vorn::fail(vorn::ErrorKind::NotFound,
                          fmt::format("{} is not installed", vorn::display_name(kind)));
    // One star opens the result and the other the optional; both were checked above.
    auto pid = start_detached(**found, args);
    if (!pid) return vorn::fail(pid.error());
    logging::info(kTarget, "apps: started {} as {}", vorn::display_name(kind), *pid);
    return {};
}

vorn::Status open_with_system(const fs::path& path) {
    auto run = run_to_end("xdg-open", {path.string()});
    if (!run) return vorn::fail(run.error());
    // What the handler wrote to its error stream becomes the message.
    if (!run->succeeded()) return vorn::fail(vorn::ErrorKind::Other, run->err);
    logging::info(kTarget, "apps: the system opened an output");
    return {};
}

namespace {

// Decimal digits at pos as an unsigned 32-bit number; advances pos. None when there is no digit or it
// overflows.
std::optional<std::uint32_t> read_number(std::string_view text, size_t& pos) {
    size_t start = pos;
    std::uint64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        // Checked after each digit, so value is below 2^32 before the next multiplication and the
        // 64-bit number cannot overflow.
        if (value > 0xFFFFFFFFull) return std::nullopt;
        ++pos;
    }
    if (pos == start) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Steps over one whole UTF-8 character.
void skip_char(std::string_view text, size_t& pos) {
    // Bytes of the form 10xxxxxx continue a character, so they are passed over with its first
    // byte. The caller makes sure that pos is inside the text.
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
}

}  // namespace

vorn::Result<GitVersion> probe_git(const std::string& program) {
    auto run = run_to_end(program, {"--version"});
    if (!run) return vorn::fail(run.error());
    if (!run->succeeded())
        return vorn::fail(vorn::ErrorKind::Other,
                          fmt::format("{} --version failed ({}): {}", program, run->status_text(), run->err));
    const std::string& text = run->out;
    constexpr std::string_view prefix = "git version ";
    auto no_git = [&] {
        return vorn::fail(vorn::ErrorKind::Other, fmt::format("{} is no Git: {}", program, text));
    };
    if (!std::string_view(text).starts_with(prefix)) return no_git();
    size_t pos = prefix.size();
    auto major = read_number(text, pos);
    // Something has to follow the major number: "git version 2" stops here, while "git version 2."
    // gets past and fails for want of a minor number.
    if (!major || pos >= text.size()) return no_git();
    // Whatever single character stands between the numbers is accepted. "2.45.1 (Apple Git-1)"
    // gives 2 and 45, and the rest is not parsed.
    skip_char(text, pos);
    auto minor = read_number(text, pos);
    if (!minor) return no_git();
    return GitVersion{text, *major, *minor};
}

vorn::Result<std::string> check_git_version(const std::string& program) {
    auto git = probe_git(program);
    if (!git) return vorn::fail(git.error());
    // The minor number counts only when the major ones are equal: 3.0 passes although 0 is below
    // 40, and 1.99 fails although 99 is above it.
    if (git->major < kMinGitMajor || (git->major == kMinGitMajor && git->minor < kMinGitMinor))
        return vorn::fail(vorn::ErrorKind::Unsupported, fmt::format("{} at {} is older than {}.{}", git->text,
                                                                    program, kMinGitMajor, kMinGitMinor));
    return git->text;
}

}  // namespace vorn_platform::apps
