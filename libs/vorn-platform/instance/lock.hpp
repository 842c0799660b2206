#pragma once
// One copy of an app runs per user: the first start holds a write record lock on `instance.lock` in its app
// folder for its whole life and opens the door; a later start hands its launch files over and exits.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"
#include "vorn-platform/instance/door.hpp"

namespace vorn_platform::instance {

inline constexpr std::string_view kLockFile = "instance.lock";

// What a start that got the lock keeps: its open door, for the listener thread.
struct InstanceLock {
    door::Door door;
};
// The running copy took the launch files; this process exits with status 0.
struct HandedOver {};

using InstanceStart = std::variant<InstanceLock, HandedOver>;

// Called once, on the main thread, before logging starts.
vorn::Result<InstanceStart> take_instance_lock(vorn::AppKind app,
                                               const std::vector<std::filesystem::path>& files);
// take_instance_lock in a given app folder.
vorn::Result<InstanceStart> take_instance_lock_in(vorn::AppKind app, const std::filesystem::path& app_folder,
                                                  const std::vector<std::filesystem::path>& files);

// The process that holds a write-conflicting lock on the file; none when nobody does. Not for the process
// that holds the instance lock: closing the probe's descriptor would drop that lock.
vorn::Result<std::optional<pid_t>> lock_holder(const std::filesystem::path& lock_file);

}  // namespace vorn_platform::instance
