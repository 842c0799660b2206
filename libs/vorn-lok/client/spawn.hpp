#pragma once
// Finding the worker program and the engine's program folder, and starting one worker as a child process.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vorn-base/error.hpp"

namespace vorn_lok::client {

class EngineClient;

// The worker program: VORN_LOK_WORKER, else beside the running executable, else the worker of this build.
vorn::Result<std::filesystem::path> find_worker();
// The engine's program folder: VORN_LOK_DIR, else libreoffice/program beside the running executable, else
// the installed engine this program was built for.
vorn::Result<std::filesystem::path> find_lok_dir();

// The worker's environment as "NAME=value" entries: the inherited ones with the engine's settings on top and
// TMPDIR pointing at `tmp_dir`.
std::vector<std::string> worker_environment(char** inherited, const std::filesystem::path& tmp_dir);

// Starts a worker on the engine folder with the profile folder; `dev` adds "--dev" to its arguments. The
// client comes back unchecked: the handshake runs before its first request.
vorn::Result<std::unique_ptr<EngineClient>> spawn_worker(const std::filesystem::path& lok_dir,
                                                         const std::filesystem::path& profile, bool dev);
vorn::Result<std::unique_ptr<EngineClient>> spawn_engine(const std::filesystem::path& lok_dir,
                                                         const std::filesystem::path& profile);

}  // namespace vorn_lok::client
