#pragma once
// The start of an app's one engine: a freshly emptied work folder, one worker on the app's profile folder,
// its client behind "the worker lock", and the version handshake, render self-check and first author
// hand-over as a background job, so the window is shown without waiting for the engine.
//
//   auto engine = vorn_office::lok::start_engine(vorn::AppKind::Doc);
//   if (!engine) vorn_platform::startup::fatal(vorn::AppKind::Doc, engine.error().message);   // no prefix
//   auto state = setup_office_for_app(engine->worker, engine->work_folder);
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"
#include "vorn-base/named_mutex.hpp"
#include "vorn-lok/client/doc.hpp"

namespace vorn_office::lok {

// "the author lock": the author setting as this layer last handed it on.
using AuthorLock = vorn::Guarded<std::string>;

struct StartedEngine {
    std::shared_ptr<vorn_lok::client::WorkerLock> worker;
    std::shared_ptr<AuthorLock> author;
    std::filesystem::path work_folder;
};

// What a failed engine check does; the program's is fatal(app, "the document engine did not start: {}").
using CheckFailed = std::function<void(const std::string& message)>;

// Runs on the UI thread once per window set-up. An error of the folders or the spawn is returned unchanged;
// a failed check after the window is up goes to `failed` (the fatal reporter when none is given).
vorn::Result<StartedEngine> start_engine(vorn::AppKind app, CheckFailed failed = {});

// The data folder's "work", emptied and made again. A symbolic link is removed as a link.
vorn::Result<std::filesystem::path> reset_work_folder(const std::filesystem::path& data_folder);

// A new, unchecked worker on the app's "lok-profile"; also used by the restart after an engine stop.
vorn::Result<std::unique_ptr<vorn_lok::client::EngineClient>> spawn_app_engine(vorn::AppKind app);
// The engine's profile folder of the app, which its lock files name.
vorn::Result<std::filesystem::path> engine_profile_folder(vorn::AppKind app);

// The background body of the engine check: handshake and self-check, then the author, under the worker lock.
vorn::Status verify_engine(vorn_lok::client::WorkerLock& worker, AuthorLock& author);

}  // namespace vorn_office::lok
