/*
 * Finds the worker program and the engine's folder, and starts the worker as a child process
 * joined to this one by three pipes. Both lookups go from an environment variable to a place
 * beside the running executable and then to a path set at build time. spawn_worker takes the
 * engine folder from its caller, prepares folders, arguments and environment, starts the child and
 * hands the parent's pipe ends to EngineClient::start. The one piece of shared state is the
 * counter that numbers the workers.
 */
#include "vorn-lok/client/spawn.hpp"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include "vorn-ipc/io.hpp"
#include "vorn-ipc/utf8.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-platform/logging/logging.hpp"

extern char** environ;

namespace vorn_lok::client {

namespace fs = std::filesystem;
namespace logging = vorn_platform::logging;

namespace {

constexpr std::string_view kSpawnTarget = "vorn_lok::client";
constexpr std::string_view kWorkerName = "vorn-lok-worker";
// The build-tree fallbacks: the worker this build made and the engine it was configured against. A build for
// users may leave them empty, which skips them.
constexpr std::string_view kBuiltWorker = VORN_LOK_WORKER_BUILT;
constexpr std::string_view kBuiltLokDir = VORN_LOK_DIR_DEFAULT;

// Atomic, so that spawns on several threads get different numbers.
std::atomic<std::uint64_t> g_worker_number{1};

// A variable's value when it is set and valid UTF-8.
std::optional<std::string> env_text(const char* name) {
    const char* v = std::getenv(name);
    // A value that isn't UTF-8 counts as unset, so a lookup goes on to its next place instead of
    // failing.
    if (!v || !vorn_ipc::is_utf8(v)) return std::nullopt;
    return std::string(v);
}

vorn::Error fs_error(const std::error_code& ec) { return vorn::Error::from_errno(ec.value()); }

// Whether the path exists; an existence test that fails (rather than finding nothing) is an error.
vorn::Result<bool> path_exists(const fs::path& p) {
    std::error_code ec;
    // exists() leaves `ec` clear for a path that simply isn't there, so it is set only for trouble
    // such as a folder that may not be searched.
    bool found = fs::exists(p, ec);
    if (ec) return vorn::fail(fs_error(ec));
    return found;
}

vorn::Result<fs::path> exe_dir() {
    std::error_code ec;
    // This link names the running program itself, so the result depends neither on the working
    // folder nor on how the program was called.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return vorn::fail(fs_error(ec));
    fs::path dir = exe.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

vorn::Status make_dirs(const fs::path& dir) {
    std::error_code ec;
    // The return value is false for a folder that is already there, so only `ec` tells of a
    // failure.
    fs::create_directories(dir, ec);
    if (ec) return vorn::fail(fs_error(ec));
    return {};
}

}  // namespace

vorn::Result<fs::path> find_worker() {
    if (auto v = env_text("VORN_LOK_WORKER")) {
        if (v->empty()) return vorn::fail(vorn::ErrorKind::NotFound, "VORN_LOK_WORKER is empty");
        auto found = path_exists(*v);
        if (!found) return vorn::fail(found.error());
        // A set variable never falls through to the other places, so a mistyped path shows up as
        // an error and not as a different worker.
        if (!*found)
            return vorn::fail(vorn::ErrorKind::NotFound,
                              fmt::format("VORN_LOK_WORKER {} does not exist", *v));
        return fs::path(*v);
    }
    auto dir = exe_dir();
    if (!dir) return vorn::fail(dir.error());
    fs::path beside = *dir / kWorkerName;
    auto found = path_exists(beside);
    if (!found) return vorn::fail(found.error());
    if (*found) return beside;
    if (!kBuiltWorker.empty()) {
        found = path_exists(fs::path(kBuiltWorker));
        if (!found) return vorn::fail(found.error());
        if (*found) return fs::path(kBuiltWorker);
    }
    return vorn::fail(vorn::ErrorKind::NotFound, "no vorn-lok-worker binary (set VORN_LOK_WORKER)");
}

vorn::Result<fs::path> find_lok_dir() {
    if (auto v = env_text("VORN_LOK_DIR")) {
        std::error_code ec;
        // Unlike exists(), is_directory() leaves `ec` set for a missing path, so the not-found
        // codes are let through below and end as NotFound.
        bool dir = fs::is_directory(*v, ec);
        // A path through a file names no folder either.
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
            return vorn::fail(fs_error(ec));
        if (!dir)
            return vorn::fail(vorn::ErrorKind::NotFound, fmt::format("VORN_LOK_DIR {} does not exist", *v));
        return fs::path(*v);
    }
    auto dir = exe_dir();
    if (!dir) return vorn::fail(dir.error());
    fs::path beside = *dir / "libreoffice" / "program";
    // Looks for the library and not just the folder, so a folder without it is passed over. A
    // folder named by VORN_LOK_DIR is checked only for being a folder.
    auto found = path_exists(beside / "libmergedlo.so");
    if (!found) return vorn::fail(found.error());
    if (*found) return beside;
    if (!kBuiltLokDir.empty()) {
        found = path_exists(fs::path(kBuiltLokDir) / "libmergedlo.so");
        if (!found) return vorn::fail(found.error());
        if (*found) return fs::path(kBuiltLokDir);
    }
    return vorn::fail(vorn::ErrorKind::NotFound, "no LOK build (set VORN_LOK_DIR)");
}

std::vector<std::string> worker_environment(char** inherited, const fs::path& tmp_dir) {
    // "unipoll": the worker's main thread runs the engine's loop and serves requests from its poll callback.
    std::vector<std::pair<std::string, std::string>> set = {
        {"SAL_FORCE_HIDPI_SCALING", "1"}, {"SAL_NOLOCK_PROFILE", "1"},
        {"SAL_DISABLESKIA", "1"},         {"SAL_LOK_OPTIONS", "unipoll:sc_print_twips_msgs"},
        {"TMPDIR", tmp_dir.string()},
    };
    // Without VORN_LOK_SAL_LOG, an inherited SAL_LOG is passed on as it is.
    if (auto sal_log = env_text("VORN_LOK_SAL_LOG")) set.emplace_back("SAL_LOG", *sal_log);

    std::vector<std::string> env;
    for (char** e = inherited; e && *e; ++e) {
        std::string_view entry(*e);
        // The whole name counts: TMPDIR=/x is dropped and TMPDIRS=/x stays. An entry without '='
        // is taken whole as its name, since find() then returns npos.
        std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [k, v] : set) replaced = replaced || name == k;
        if (!replaced) env.emplace_back(entry);
    }
    // Appended after the inherited entries of the same names were dropped, so each of these names
    // occurs once and a lookup can't find the old value first.
    for (const auto& [k, v] : set) env.push_back(k + "=" + v);
    return env;
}

namespace {

using vorn_ipc::Pipe;

// Starts the program with the three pipes as its standard streams and returns its pid without
// waiting for it. The pipes stay open here on success and on failure; the caller deals with them.
vorn::Result<pid_t> start_child(const fs::path& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env, Pipe& in, Pipe& out, Pipe& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipes are named from the child's side: it reads `in` and writes `out` and `err`.
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);

    // The child starts with no blocked signals and SIGPIPE at its default, whatever this process set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, pipe_only;
    sigemptyset(&none);
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipe_only);
    // The mask and the default set take effect only with these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // argv and envp point into `prog`, `args` and `env`, which must stay unchanged until
    // posix_spawn returns. Both arrays need the closing null pointer.
    std::vector<char*> argv;
    std::string prog = program.string();
    argv.push_back(prog.data());
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns the error number itself, so `rc` is turned into the error and errno
    // isn't read. The path is used as given, with no search through PATH.
    int rc = ::posix_spawn(&pid, prog.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        vorn::Error e = vorn::Error::from_errno(rc);
        return vorn::fail(vorn::Error(e.kind, "lok-worker spawn: " + e.message, rc));
    }
    return pid;
}

}  // namespace

vorn::Result<std::unique_ptr<EngineClient>> spawn_worker(const fs::path& lok_dir, const fs::path& profile,
                                                         bool dev) {
    // Folders and the worker's path are settled before a pipe or process exists, so a failure up
    // to there leaves at most new folders behind.
    if (auto made = make_dirs(profile); !made) return vorn::fail(made.error());
    auto worker = find_worker();
    if (!worker) return vorn::fail(worker.error());
    logging::info(kSpawnTarget, "lok: worker from {}", worker->string());

    std::vector<std::string> args = {lok_dir.string(), profile.string()};
    if (dev) args.emplace_back("--dev");
    fs::path tmp = profile / "tmp";
    if (auto made = make_dirs(tmp); !made) return vorn::fail(made.error());
    std::vector<std::string> env = worker_environment(environ, tmp);

    Pipe in, out, err;
    for (Pipe* p : {&in, &out, &err})
        if (auto opened = p->open(); !opened) return vorn::fail(opened.error().context("lok-worker spawn"));
    auto pid = start_child(*worker, args, env, in, out, err);
    if (!pid) return vorn::fail(pid.error());
    // Only the child keeps its ends; a reader must see the end of stream once the worker is gone.
    ::close(in.take_read());
    ::close(out.take_write());
    ::close(err.take_write());

    // fetch_add returns the old value, so the first worker gets 1. A failed start has returned by
    // now and uses up no number.
    std::uint64_t number = g_worker_number.fetch_add(1);
    // What is left to this side is the write end of the worker's stdin and the read ends of its
    // stdout and stderr; the take calls hand them to the client.
    return EngineClient::start(*pid, in.take_write(), out.take_read(), err.take_read(), number, profile);
}

vorn::Result<std::unique_ptr<EngineClient>> spawn_engine(const fs::path& lok_dir, const fs::path& profile) {
    return spawn_worker(lok_dir, profile, false);
}

}  // namespace vorn_lok::client
