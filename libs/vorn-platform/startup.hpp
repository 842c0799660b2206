#pragma once
// The one end of a failed start: `fatal` logs the failure, prints a two-language report on stderr, shows it
// in an error dialog unless VORN_NO_DIALOG is set and exits with status 1. Also the panic hooks: an uncaught
// exception (std::terminate) before the first frame ends in `fatal`; afterwards it is logged and takes the
// ordinary path.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"

namespace vorn_platform::startup {

// Never returns; callable from any thread.
[[noreturn]] void fatal(vorn::AppKind app, std::string_view message);

// The six lines of the report (without the final line break): the name in both languages, the message and
// "日志 / Log: " with the log path, or "none, logging did not start".
std::string report_text(vorn::AppKind app, std::string_view message,
                        const std::optional<std::filesystem::path>& log_path);

// The panic's standard report for the exception being handled in a terminate handler:
// "panicked at an uncaught std::runtime_error:\nboom"; without a message only "panicked at ...".
std::string panic_report();

// Resolves the app folder and starts the logger there, with `log_panic` as its terminate hook.
vorn::Status start_logging(vorn::AppKind app);

// The terminate hook that start_logging installs: logs "panic: {}" and calls the hook it replaced.
[[noreturn]] void log_panic();

// Puts the early panic hook in front of the current terminate hook. Once, after logging and the graphics
// probe, before the UI application.
void install_early_panic_hook(vorn::AppKind app);

// The first frame was drawn: from now on a panic takes the ordinary path.
void mark_first_frame();

// The error dialog of the report; blocks until it is closed, or returns at once when none can be shown. Shown
// for another thread by a running application's UI thread, its closing ends the process with status 1.
void show_fatal_dialog(std::string_view title, std::string_view body);

}  // namespace vorn_platform::startup
