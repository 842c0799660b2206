/*
 * Prepares the folders, spawns the worker and has it checked in the background. start_engine works
 * in a fixed order: data folder, emptied work folder, profile and engine folders, spawn; a failure
 * on the way returns at once. The new client then moves into a worker lock shared by the returned
 * StartedEngine, the verify_engine job and the settings watch, and the author lock is shared the
 * same way. A failed check goes to `failed`, because start_engine does not wait for it.
 */
#include "vorn-office/lok/engine_start.hpp"

#include <QCoreApplication>

#include <system_error>

#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-office/lok/author.hpp"
#include "vorn-platform/env.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-platform/startup.hpp"
#include "vorn-qt/tasks.hpp"
#include "vorn-ui/settings/mod.hpp"

namespace vorn_office::lok {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;
using vorn_lok::client::EngineClient;
using vorn_lok::client::WorkerLock;

namespace {

vorn::Result<fs::path> data_folder(vorn::AppKind app) {
    auto folder = vorn_platform::env::app_data_dir(app);
    if (!folder) return vorn::fail(vorn::ErrorKind::Other, folder.error().message);
    return folder;
}

vorn::Error io_error(const std::error_code& code) { return vorn::Error::from_errno(code.value()); }

}  // namespace

vorn::Result<fs::path> reset_work_folder(const fs::path& data_folder) {
    fs::path work = data_folder / "work";
    std::error_code code;
    // A plain status call would follow a link: a dangling one would look absent, stay in place and
    // make create_directories fail.
    fs::file_status status = fs::symlink_status(work, code);
    // A missing "work" is normal on a first start; other errors return before anything is deleted.
    if (code && code != std::errc::no_such_file_or_directory) return vorn::fail(io_error(code));
    // Without this, the "no such file" code of a first start would reach the check after the
    // skipped removal and fail the call.
    code.clear();
    // remove_all takes a link as a link: the folder it points to keeps its content.
    if (fs::exists(status)) fs::remove_all(work, code);
    if (code) return vorn::fail(io_error(code));
    fs::create_directories(work, code);
    if (code) return vorn::fail(io_error(code));
    return work;
}

vorn::Result<fs::path> engine_profile_folder(vorn::AppKind app) {
    auto data = data_folder(app);
    if (!data) return vorn::fail(std::move(data.error()));
    return *data / "lok-profile";
}

vorn::Result<std::unique_ptr<EngineClient>> spawn_app_engine(vorn::AppKind app) {
    auto profile = engine_profile_folder(app);
    if (!profile) return vorn::fail(std::move(profile.error()));
    auto lok_dir = vorn_lok::client::find_lok_dir();
    if (!lok_dir) return vorn::fail(std::move(lok_dir.error()));
    auto client = vorn_lok::client::spawn_engine(*lok_dir, *profile);
    if (!client) return vorn::fail(std::move(client.error()));
    log::info("vorn_office::lok", "{}: worker from {}", vorn::folder_name(app), lok_dir->string());
    return client;
}

vorn::Status verify_engine(WorkerLock& worker, AuthorLock& author) {
    return worker.with([&](std::unique_ptr<EngineClient>& client) -> vorn::Status {
        // Check and author share one hold of the worker lock, so no other job under that lock gets
        // between them, and a failed handshake sends no author.
        if (auto checked = client->handshake(); !checked) return checked;
        return apply_author(*client, author);
    });
}

vorn::Result<StartedEngine> start_engine(vorn::AppKind app, CheckFailed failed) {
    auto data = data_folder(app);
    if (!data) return vorn::fail(std::move(data.error()));
    // Emptied before the spawn, so nothing the new worker writes can be deleted here. If the spawn
    // fails, the empty folder remains.
    auto work = reset_work_folder(*data);
    if (!work) return vorn::fail(std::move(work.error()));
    auto client = spawn_app_engine(app);
    if (!client) return vorn::fail(std::move(client.error()));

    // The author lock starts with the current setting: the check sends that text, and a later
    // change signal with the same text starts no push.
    StartedEngine started{
        .worker =
            std::make_shared<WorkerLock>(std::string(vorn_lok::client::kWorkerLockName), std::move(*client)),
        .author = std::make_shared<AuthorLock>("the author lock",
                                               vorn_ui::settings::current_settings().shared.author),
        .work_folder = std::move(*work),
    };
    // Keeps `app` by value, since it can run after start_engine has returned.
    if (!failed) failed = [app](const std::string& message) { vorn_platform::startup::fatal(app, message); };
    // The job holds its own shared pointers, so both locks outlast a caller that drops
    // StartedEngine early.
    vorn_qt::spawn(
        vorn_qt::general_pool(),
        [worker = started.worker, author = started.author] { return verify_engine(*worker, *author); })
        .then(
            qApp,
            [failed](auto*, vorn::Status checked) {
                // Success is silent. The prefix marks a failed check; errors returned earlier go
                // out without it.
                if (!checked)
                    failed(fmt::format("the document engine did not start: {}", checked.error().message));
            },
            [] {});
    // Dropping the returned connection object does not disconnect it.
    watch_author(started.worker, started.author);
    return started;
}

}  // namespace vorn_office::lok
