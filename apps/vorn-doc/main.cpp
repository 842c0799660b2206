// VornDoc's program entry. The window and the office flows are not built yet, so a start runs the part of the
// start-up that exists: the single running copy, logging, the document engine with its handshake, and then
// opens each launch file, and each file another copy hands over through the door meanwhile, through the
// engine, reports its size and ends.
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-platform/env.hpp"
#include "vorn-platform/instance/lock.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/startup.hpp"

namespace fs = std::filesystem;
namespace logging = vorn_platform::logging;

namespace {

constexpr vorn::AppKind kApp = vorn::AppKind::Doc;
constexpr std::string_view kTarget = "vorn_doc";

// Every argument made absolute against the working folder, bytes unchanged.
std::vector<fs::path> launch_arguments(int argc, char** argv) {
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.empty())
            vorn_platform::startup::fatal(
                kApp, "a launch argument has no place: cannot make an empty path absolute");
        std::error_code ec;
        fs::path absolute = fs::absolute(arg, ec);
        if (ec)
            vorn_platform::startup::fatal(
                kApp, "a launch argument has no place: " + vorn::Error::from_errno(ec.value()).message);
        files.push_back(absolute);
    }
    return files;
}

vorn::Result<std::unique_ptr<vorn_lok::client::EngineClient>> start_engine() {
    auto lok_dir = vorn_lok::client::find_lok_dir();
    if (!lok_dir) return vorn::fail(lok_dir.error());
    auto app_dir = vorn_platform::env::app_data_dir(kApp);
    if (!app_dir) return vorn::fail(app_dir.error());
    auto client = vorn_lok::client::spawn_engine(*lok_dir, *app_dir / "lok-profile");
    if (!client) return client;
    if (auto checked = (*client)->handshake(); !checked) return vorn::fail(checked.error());
    return client;
}

}  // namespace

int main(int argc, char** argv) {
    auto files = launch_arguments(argc, argv);

    auto start = vorn_platform::instance::take_instance_lock(kApp, files);
    if (!start) vorn_platform::startup::fatal(kApp, start.error().message);
    if (std::holds_alternative<vorn_platform::instance::HandedOver>(*start)) return 0;

    if (auto started = vorn_platform::startup::start_logging(kApp); !started)
        vorn_platform::startup::fatal(kApp, "logging did not start: " + started.error().message);
    vorn_platform::startup::install_early_panic_hook(kApp);

    auto client = start_engine();
    if (!client)
        vorn_platform::startup::fatal(kApp, "the document engine did not start: " + client.error().message);

    // Another copy started meanwhile hands its files over through the door; they join the queue. The queue
    // lives as long as the door's listener thread, which is the process.
    auto* handed_over = new vorn_platform::instance::door::HandOverQueue([] {});
    auto& lock = std::get<vorn_platform::instance::InstanceLock>(*start);
    if (auto listening =
            vorn_platform::instance::door::start_door_listener(std::move(lock.door), handed_over->sink());
        !listening)
        vorn_platform::startup::fatal(kApp,
                                      "the door for other copies did not open: " + listening.error().message);

    int status = 0;
    std::deque<fs::path> queue(files.begin(), files.end());
    auto take_handed_over = [&] {
        for (auto& list : handed_over->take()) queue.insert(queue.end(), list.begin(), list.end());
    };
    for (take_handed_over(); !queue.empty(); take_handed_over()) {
        fs::path file = std::move(queue.front());
        queue.pop_front();
        auto doc = (*client)->open(vorn_ipc::file_url(file));
        if (!doc) {
            logging::error(kTarget, "doc: {} did not open: {}", file.string(), doc.error().message);
            std::fprintf(stderr, "%s did not open: %s\n", file.c_str(), doc.error().message.c_str());
            status = 1;
            continue;
        }
        auto size = doc->document_size(**client);
        if (size) {
            logging::info(kTarget, "doc: opened {} ({} x {} twips)", file.string(), size->width,
                          size->height);
            std::printf("%s: %llu x %llu twips\n", file.c_str(), static_cast<unsigned long long>(size->width),
                        static_cast<unsigned long long>(size->height));
        } else {
            logging::error(kTarget, "doc: {} has no size: {}", file.string(), size.error().message);
            std::fprintf(stderr, "%s has no size: %s\n", file.c_str(), size.error().message.c_str());
            status = 1;
        }
        if (auto closed = doc->close(**client); !closed)
            logging::warn(kTarget, "doc: {} did not close: {}", file.string(), closed.error().message);
    }
    handed_over->quit();
    vorn_platform::startup::mark_first_frame();
    if (auto ended = (*client)->shutdown(); !ended)
        logging::warn(kTarget, "doc: the engine did not end cleanly: {}", ended.error().message);
    return status;
}
