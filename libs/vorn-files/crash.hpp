#pragma once
// `session.lock` in the app folder marks a run that has not ended cleanly: written at start ("open {pid}"),
// removed at a clean quit. A lock found at the next start means the previous run crashed.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "vorn-base/error.hpp"

namespace vorn_files::crash {

// A temporary file beside path (".tmp" and six random characters, 0600), written, flushed, renamed over path.
vorn::Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Creates folder (with its parents) and writes folder/"session.lock" holding "open {pid}".
vorn::Result<std::filesystem::path> write_session_lock(const std::filesystem::path& folder, pid_t pid);
// A lock that is already gone counts as removed.
vorn::Status remove_session_lock(std::filesystem::path path);

// Whether a process with the id exists (also one of another user); false for negative ids.
bool process_alive(std::int32_t pid);

enum class LastRun { Clean, Crashed, Discarded };

// The crash check at start, before this run writes its own lock. The instance lock is held, so the run that
// wrote a left-over "open {pid}" lock has ended: a process alive under that id has reused it, and the run
// counts as crashed all the same. Unreadable text is a crash; a read failure other than "not found" fails.
vorn::Result<LastRun> check_last_run(const std::filesystem::path& folder);

}  // namespace vorn_files::crash
