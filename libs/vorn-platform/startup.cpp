/*
 * Reports a failed start and ends the process, and sends uncaught exceptions the same way until
 * the first frame is drawn. Terminate hooks form a chain: log_panic keeps the hook it replaced in
 * an atomic, and the early hook keeps its predecessor in a heap record. With start_logging run
 * first, an early panic goes straight to `fatal` and is logged once; in the reverse order
 * log_panic would stand in front and log it too.
 */
#include "vorn-platform/startup.hpp"

#include <cxxabi.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>

#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;

namespace vorn_platform::startup {

namespace {

constexpr std::string_view kTarget = "vorn_platform::startup";

// Relaxed order is enough at both ends, as no other data is published through this flag.
std::atomic<bool> g_first_frame{false};

// The hook that log_panic replaced.
std::atomic<std::terminate_handler> g_before_log_panic{nullptr};

// The early hook's record: the hook it replaced and the app that starts.
struct EarlyHook {
    std::terminate_handler kept;
    vorn::AppKind app;
};
std::atomic<const EarlyHook*> g_early{nullptr};

// Continues after a partial write with the rest of the text; on an error other than EINTR the rest
// is dropped.
void write_stderr(std::string_view text) {
    while (!text.empty()) {
        ssize_t w = ::write(STDERR_FILENO, text.data(), text.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        text.remove_prefix(static_cast<size_t>(w));
    }
}

[[noreturn]] void call_or_abort(std::terminate_handler hook) {
    if (hook) hook();
    std::abort();  // a terminate hook that returns ends the process as the default one does
}

[[noreturn]] void early_panic() {
    const EarlyHook* early = g_early.load();
    // Once the first frame is drawn the replaced hook takes over, which is log_panic when logging
    // was started before.
    if (g_first_frame.load(std::memory_order_relaxed)) call_or_abort(early->kept);
    fatal(early->app, "the app panicked before its first frame: " + panic_report());
}

void install_log_panic(vorn::AppKind) { g_before_log_panic.store(std::set_terminate(log_panic)); }

std::string demangled(const char* name) {
    int status = 0;
    // The demangler allocates with malloc, hence `free` as the deleter; when it fails the mangled
    // name is used.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

}  // namespace

std::string report_text(vorn::AppKind app, std::string_view message,
                        const std::optional<fs::path>& log_path) {
    auto name = vorn::display_name(app);
    return fmt::format("{} 无法启动。\n{} could not start.\n\n{}\n\n日志 / Log: {}", name, name, message,
                       log_path ? log_path->string() : std::string("none, logging did not start"));
}

void fatal(vorn::AppKind app, std::string_view message) {
    logging::error(kTarget, "{} cannot start: {}", vorn::display_name(app), message);
    std::string text = report_text(app, message, logging::log_file_path());
    // Before the dialog, which blocks and whose Qt failure can end the process on the spot.
    write_stderr(text + "\n");
    if (!env::env_string("VORN_NO_DIALOG")) show_fatal_dialog(vorn::display_name(app), text);
    // At once: other threads may still run, so no exit handlers or static destructors.
    ::_exit(1);
}

std::string panic_report() {
    std::string where = "std::terminate";
    std::optional<std::string> message;
    if (std::exception_ptr current = std::current_exception()) {
        // Works for types outside std::exception too: `throw 42` gives "panicked at an uncaught
        // int" with no message.
        if (auto* type = abi::__cxa_current_exception_type())
            where = "an uncaught " + demangled(type->name());
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
        }
    }
    return message ? fmt::format("panicked at {}:\n{}", where, *message) : "panicked at " + where;
}

vorn::Status start_logging(vorn::AppKind app) {
    auto folder = env::app_data_dir(app);
    if (!folder) return vorn::fail(folder.error());
    logging::set_after_init_hook(install_log_panic);
    return logging::init_logger(app, *folder);
}

void log_panic() {
    logging::error("vorn_platform::logging", "panic: {}", panic_report());
    call_or_abort(g_before_log_panic.load());
}

void install_early_panic_hook(vorn::AppKind app) {
    auto* early = new EarlyHook{nullptr, app};  // lives until the process ends
    early->kept = std::get_terminate();
    // Filled and published before the hook goes live, because early_panic uses the record without
    // a null check.
    g_early.store(early);
    std::set_terminate(early_panic);
}

void mark_first_frame() { g_first_frame.store(true, std::memory_order_relaxed); }

}  // namespace vorn_platform::startup
