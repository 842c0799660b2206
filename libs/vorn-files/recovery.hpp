#pragma once
// Recovery points: copies of a tab's content written from time to time, one file per point in the tab
// folder's `points/`, named by the time in nanoseconds. Plain (".bin", with an optional ".cursor") or sealed
// (".enc": 12-byte nonce, then AES-256-GCM of the bundle flag, cursor length, cursor, content). Folders are
// kept within a count, an age and a size.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-files/key.hpp"
#include "vorn-platform/storage.hpp"

namespace vorn_files::recovery {

using key::KeyBytes;
using Stem = unsigned __int128;
using SystemTime = std::chrono::system_clock::time_point;

// Points older than this are pruned.
constexpr std::chrono::seconds kMaxAge{604800};

struct RecoveryFolder {
    std::filesystem::path folder;  // the tab's folder
    std::chrono::nanoseconds max_age = kMaxAge;
    std::uint64_t keep = 20;
    std::uint64_t cap = 64ull << 20;  // bytes: the largest point and the largest total
    bool running = false;
    bool sealed = false;
    KeyBytes key{};  // when sealed
};

// The record for one tab with the app's recovery setting; sealed when a key is given.
RecoveryFolder recovery_folder(std::filesystem::path folder,
                               const vorn_platform::storage::RecoveryLimits& limits,
                               const std::optional<KeyBytes>& key);

struct RecoveryPoint {
    std::filesystem::path path;  // the ".enc" file of a sealed point, else the ".bin" file
    std::optional<std::string> cursor;
    SystemTime time;
    bool has_history = false;
    bool sealed = false;
};

// The new point's path; none when a write on this record is already running.
vorn::Result<std::optional<std::filesystem::path>> write_recovery_point(
    RecoveryFolder& folder, std::string_view content, std::optional<std::string_view> cursor, SystemTime now);
// Newest first. A point that cannot be read (a damaged seal, a broken cursor) is logged and left out, so the
// older points of the tab stay reachable.
vorn::Result<std::vector<RecoveryPoint>> list_points(const RecoveryFolder& folder);
// Writes the point's content into a new file at target (never over an existing one); a sealed point's
// plaintext goes into a file only its owner may read.
vorn::Status restore_point(const RecoveryFolder& folder, const RecoveryPoint& point,
                           const std::filesystem::path& target);
// The bundle of a sealed point file.
vorn::Result<std::string> open_sealed_point(const KeyBytes& key, const std::filesystem::path& path);
// nonce ‖ AES-256-GCM(bundle) ‖ tag for cursor and content.
vorn::Result<std::string> seal_point(const KeyBytes& key, std::optional<std::string_view> cursor,
                                     std::string_view content);

// Inner steps.
std::string stem_text(Stem stem);
std::optional<Stem> parse_stem(std::string_view digits);
vorn::Result<std::vector<Stem>> list_point_stems(const RecoveryFolder& folder);
vorn::Result<RecoveryPoint> read_point(const RecoveryFolder& folder, Stem stem);
vorn::Status prune_points(const RecoveryFolder& folder, SystemTime now);
vorn::Status remove_point(const RecoveryFolder& folder, Stem stem);

}  // namespace vorn_files::recovery
