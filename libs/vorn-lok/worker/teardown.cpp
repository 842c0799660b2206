/*
 * Ends the worker, in order or otherwise. The orderly path destroys the open documents and then
 * the office while it holds the document table, and clears the profile on disk after that. A
 * watcher thread covers the case where the parent process has gone: it cleans the profile only and
 * ends the process at once. Crash signals print a native stack first and then kill the process as
 * they would without a handler.
 */
#include "vorn-lok/worker/teardown.hpp"

#include <execinfo.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "vorn-ipc/utf8.hpp"
#include "vorn-lok/worker/docs.hpp"
#include "vorn-lok/worker/event_hook.hpp"
#include "vorn-lok/worker/process.hpp"
#include "vorn-lok/worker/reads_view.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;

namespace {

constexpr std::string_view kTeardown = "vorn_lok::worker::teardown";

// Puts the context before the system's message and keeps kind and code, as in "profile lock stays:
// Is a directory (os error 21)".
vorn::Error os_error(const std::error_code& ec, std::string_view context) {
    vorn::Error e = vorn::Error::from_errno(ec.value());
    return {e.kind, fmt::format("{}{}", context, e.message), e.os_code};
}

// Output goes through write and backtrace_symbols_fd, which need no heap; a crash may have left
// the heap broken or locked.
void fatal_handler(int signal) {
    static constexpr char kBanner[] = "[fatal ERROR vorn_lok::worker::fatal] native stack follows\n";
    (void)!::write(STDERR_FILENO, kBanner, sizeof kBanner - 1);
    void* frames[64];
    std::memset(frames, 0, sizeof frames);
    int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, STDERR_FILENO);
    // The default action is put back before the signal is raised again. Otherwise the raise would
    // lead back here and the parent would not see the process end by that signal.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

vorn::Status clean_profile(const std::filesystem::path& profile) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // unlink, not remove: a folder named .lock is no lock file and stays.
    if (::unlink((profile / ".lock").c_str()) == 0) {
        log::info(kTeardown, "lok-worker: stale profile lock removed");
    } else if (errno != ENOENT) {
        return vorn::fail(os_error(std::error_code(errno, std::generic_category()), "profile lock stays: "));
    }
    fs::directory_iterator it(profile / "tmp", ec);
    // A profile without a tmp folder has nothing to clear, which is a success.
    if (ec == std::errc::no_such_file_or_directory) return {};
    if (ec) return vorn::fail(os_error(ec, "temp dir unreadable: "));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return vorn::fail(vorn::Error::from_errno(ec.value()));
        const fs::path& path = it->path();
        std::string name = vorn_ipc::utf8_lossy(path.filename().string());
        if (name.size() < 2 || !name.starts_with("lu")) continue;
        // The link's own status: a link to a folder is removed as a link, leaving its target alone.
        auto status = fs::symlink_status(path, ec);
        if (!ec) {
            if (fs::is_directory(status))
                fs::remove_all(path, ec);
            else
                fs::remove(path, ec);
        }
        if (ec) return vorn::fail(os_error(ec, fmt::format("temp {} stays: ", path.string())));
    }
    // An increment that fails turns the iterator into the end one, so the loop stops and the error
    // is first seen here.
    if (ec) return vorn::fail(vorn::Error::from_errno(ec.value()));
    log::info(kTeardown, "lok-worker: torn down");
    return {};
}

vorn::Status teardown() {
    auto profile = profile_folder();
    return worker_docs().with([&](DocTable& docs) -> vorn::Status {
        // Views and callbacks go while their documents still exist, and the documents go before
        // the office they came from.
        close_all_reads_views(docs);
        unregister_all(docs);
        for (auto& [id, doc] : docs) ffi::destroy_document(doc);
        docs.clear();
        if (auto office = take_office()) {
            // An engine without joinThreads reports its threads as not joined.
            bool joined = ffi::join_threads(*office).value_or(false);
            log::info(kTeardown, "lok-worker: threads joined={}", joined);
            ffi::destroy_office(*office);
        }
        if (!profile) return {};
        return clean_profile(*profile);
    });
}

void teardown_and_exit(int status) {
    auto torn = teardown();
    if (!torn) {
        log::warn(kTeardown, "lok-worker: teardown failed: {}", torn.error().message);
        exit_now(1);
    }
    exit_now(status);
}

void end_when_the_window_is_gone() {
    // Read before the thread starts. The kernel gives an orphan a new parent, so a later getppid
    // that differs means this process has ended.
    pid_t window = ::getppid();
    std::thread([window] {
        using namespace std::chrono_literals;
        while (::getppid() == window) std::this_thread::sleep_for(500ms);
        // The orderly end the closed input starts has this long to finish first.
        std::this_thread::sleep_for(5s);
        if (auto profile = profile_folder()) (void)clean_profile(*profile);
        log::error(kTeardown, "lok-worker: the window process {} is gone; ending", window);
        ::_exit(1);
    }).detach();
}

void install_fatal_handlers() {
    // The first backtrace loads the unwinder; doing it here keeps that out of the signal handler.
    void* probe[1];
    (void)::backtrace(probe, 1);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGABRT}) std::signal(signal, fatal_handler);
}

}  // namespace vorn_lok::worker
