#pragma once
// The app folder's two kinds of user data (the log file and the recovery data): their measure, their
// clearing (the recovery data only at the next start, through a marker file) and the per-app recovery
// limits; also the temporary files that writers replace their targets with.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorn-base/app_kind.hpp"
#include "vorn-base/error.hpp"
#include "vorn-platform/env.hpp"

namespace vorn_platform::storage {

// The folders live with the environment readers; storage callers reach them here as well.
using env::app_data_dir;
using env::suite_data_dir;

// A new file, open for writing, that is deleted when dropped unless `persist` has renamed it over a target.
class TempFile {
  public:
    TempFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

    // The whole of bytes, retrying after interruptions; the system error otherwise.
    vorn::Status write_all(std::string_view bytes);
    // fsync.
    vorn::Status sync();
    // Renames the file over target; from then on it is no longer deleted. On failure it stays temporary.
    vorn::Status persist(const std::filesystem::path& target);

  private:
    void discard();

    int fd_ = -1;
    std::filesystem::path path_;
};

// A name made of prefix, `random_chars` letters and digits drawn uniformly from the system's random source,
// and suffix.
std::string temp_name(std::string_view prefix, std::size_t random_chars, std::string_view suffix);

// A new file in folder (a relative one is taken from the working folder) named by temp_name, created
// exclusively (close-on-exec, `mode` less the umask, open for reading and writing) and retried under a new
// name while the name exists, at most 65536 times ("too many temporary files exist"; without random
// characters there is one try). A failure keeps its kind and reads "{} at path {}" with the folder.
vorn::Result<TempFile> temp_file_in(const std::filesystem::path& folder, std::string_view prefix,
                                    std::string_view suffix, std::size_t random_chars, unsigned mode = 0666);

enum class StorageKind : std::uint8_t { Log = 0, Recovery = 1 };

// "Log", "Recovery" (log lines).
std::string_view display_name(StorageKind kind);
// The kind's entry in the app folder: `vorn.log`, `recovery`.
std::string_view entry_name(StorageKind kind);
// ".clear-vorn.log", ".clear-recovery".
std::string marker_name(StorageKind kind);

// The size of what lies at path, not following symbolic links; a missing path is 0, a folder the sum of
// its entries. The first failure to read, list or measure is the result.
vorn::Result<std::uint64_t> path_size(const std::filesystem::path& path);

using Usage = std::pair<StorageKind, std::uint64_t>;

// path_size of the kind's entry in app_folder, beside its kind.
vorn::Result<Usage> storage_item_usage(const std::filesystem::path& app_folder, StorageKind kind);
// Log, then Recovery, of the app's folder; the first failure ends the measuring.
vorn::Result<std::vector<Usage>> storage_usage(vorn::AppKind app);

// Log: empties vorn.log now. Recovery: writes the marker that makes the next start delete the recovery data.
vorn::Status clear_storage(vorn::AppKind app, StorageKind kind);
// Whether the kind's marker file exists.
vorn::Result<bool> clear_pending(vorn::AppKind app, StorageKind kind);
// At start, before the recovery store opens: deletes the recovery data when its marker asks for it, the
// marker last so that a failed start tries again.
vorn::Status clear_recovery_if_asked(vorn::AppKind app);

struct RecoveryLimits {
    std::uint64_t keep = 20;       // recovery points that may stay, 1 to 100
    std::uint64_t megabytes = 64;  // space the recovery data may take, 1 to 4096
    bool operator==(const RecoveryLimits&) const = default;
};

// The "recovery" object {"keep", "megabytes"} of the app's settings file; defaults when the key is absent.
vorn::Result<RecoveryLimits> read_recovery_limits(vorn::AppKind app);

}  // namespace vorn_platform::storage
