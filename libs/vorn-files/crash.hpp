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

// The crash check at start, before this run writes its own lock, over the lock's words (Unicode white space
// between them): "discarded" first is a discarded run; "open" and an unsigned 32-bit id ("+" allowed) is a
// crash, since the instance lock says the run that wrote it has ended (a live process under the id only
// reused it, logged at info level); any other text is logged as unreadable and is a crash. No file is a
// clean end; a read failure other than "not found", or text that is not UTF-8, is the error.
vorn::Result<LastRun> crash_check(const std::filesystem::path& folder);

}  // namespace vorn_files::crash
