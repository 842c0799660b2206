// vorn-lok-worker <install-path> <profile-dir>: hosts LibreOfficeKit for the window process, driven by
// request frames on stdin; replies and pushed records go to stdout, log lines to stderr.
#include <cstdlib>

#include "vorn-base/heap.hpp"
#include "vorn-lok/worker/serve.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace {

constexpr std::string_view kTarget = "vorn_lok_worker";

[[noreturn]] void worker_main(int argc, char** argv) {
    namespace log = vorn_platform::logging;
    vorn::keep_freed_memory();
    (void)log::init_stderr_logger();
    if (argc < 3) {
        log::error(kTarget, "usage: vorn-lok-worker <install-path> <profile-dir>");
        std::exit(2);
    }
    vorn::Error e = vorn_lok::worker::run_worker(argv[1], argv[2]);
    log::error(kTarget, "lok-worker: {}", e.message);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) { worker_main(argc, argv); }
